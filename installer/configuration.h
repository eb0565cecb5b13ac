#pragma once
// What the installer knows of its own program: the path of its file (beside which its parts lie), its
// configuration string table (ids 10001-10006) and its embedded archive (resource "ZIP" id 1). The
// program asks the system; tests give their own.
#include <string>

namespace installer {

enum ConfigurationString {
  kProgramLabel = 10001,
  kUpgradeLabel = 10002,
  kVersionLabel = 10003,
  kPartCountText = 10004,
  kPayloadListText = 10005,
  // A package in parts: the SHA-256 of the joined parts in hex, checked before they are installed.
  // Packages made before it carry none and are joined unchecked.
  kPartsHashText = 10006,
};

class ProgramContext {
 public:
  virtual ~ProgramContext() = default;
  // Full path of the program file.
  virtual std::string ProgramFile() const = 0;
  // Empty when the string table has no such entry.
  virtual std::string String(int id) const = 0;
  // The embedded archive; false when the program carries none.
  virtual bool Archive(std::string& bytes) const = 0;
};

// The running program itself.
class OwnProgram : public ProgramContext {
 public:
  std::string ProgramFile() const override;
  std::string String(int id) const override;
  bool Archive(std::string& bytes) const override;
};

}  // namespace installer
