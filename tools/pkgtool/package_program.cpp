/*
 * Builds a package's program by reading the installer, taking its signature and symbol table off,
 * and writing the bare copy. The system then rewrites its resources on disk, the copy is read
 * back, and the symbols are reattached with a fresh checksum. When a sign command is given, it
 * runs last and the result must carry a signature. Read and Write prefix the system's error text
 * with the path.
 */
#include "tools/pkgtool/package_program.h"

#include "platform/files.h"
#include "tools/pkgtool/pe_image.h"
#include "tools/pkgtool/resource_update.h"
#include "tools/pkgtool/sign_command.h"

namespace pkgtool {
namespace {

bool Read(const std::string& path, std::string& content, std::string& error) {
  platform::SystemError systemError;
  if (platform::ReadWholeFile(path, content, &systemError)) return true;
  error = "cannot read \"" + path + "\": " + systemError.text;
  return false;
}

bool Write(const std::string& path, const std::string& content, std::string& error) {
  platform::SystemError systemError;
  if (platform::WriteWholeFile(path, content, &systemError)) return true;
  error = "cannot write \"" + path + "\": " + systemError.text;
  return false;
}

}  // namespace

bool WritePackageProgram(const std::string& installerPath, const std::string& path, const PackageProgram& program,
                         std::string& error) {
  std::string image;
  PeTail tail;
  if (!Read(installerPath, image, error)) return false;
  // DetachTail's error does not name the file, so the installer's path is put in front of it.
  if (!DetachTail(image, tail, error)) {
    error = "the installer \"" + installerPath + "\": " + error;
    return false;
  }
  // The resource update works on a file, so the copy is written first and then read back to get
  // what the system produced.
  if (!Write(path, image, error) || !UpdateInstallerResources(path, program.strings, program.archive, error) ||
      !Read(path, image, error))
    return false;
  if (!AttachTail(image, tail, error)) {
    error = "the resource update left no program in \"" + path + "\": " + error;
    return false;
  }
  if (!Write(path, image, error)) return false;
  // Without a sign command, the checksummed file written above is the finished program.
  if (program.signCommand.empty()) return true;
  if (!RunSignCommand(program.signCommand, path, error) || !Read(path, image, error)) return false;
  // A sign command that reports success but leaves no certificate table still counts as a failure.
  if (!HasSignature(image)) {
    error = "the sign command ended without signing \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace pkgtool
