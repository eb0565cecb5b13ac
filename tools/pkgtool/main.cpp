// pkgtool: makes a package installer <package>.exe from UpgradeSetup.exe without a compiler, optionally
// split into <package>.001 ... parts, and enters the package into a server index file.
//
// pkgtool --installer UpgradeSetup.exe --package UpgKelmUpdt2202 --out <folder>
//         --program-label <text> --upgrade-label <text> --version-label <text> --payload <list>
//         (--zip <archive.zip> | --folder <folder to zip>) [--part-size <bytes>]
//         [--sign-command "<signing command with {file}>"]
//         [--index <index.ini> --build <version> [--key <private key file> <signing options>]]
// pkgtool --re-sign <index.ini> --key <private key file> <signing options>
// pkgtool --make-key <private key file>
// signing options: [--expires-days <days>] [--accept-key <old public key>] [--first-signature]
// pkgtool --fleet-report <access.log> [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/settings_keys.h"
#include "upgrade_layout/index_checks.h"
#include "upgrade_layout/pkgstatus.h"
#include "installer/configuration.h"
#include "installer/split_join.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/win32/system/wide.h"
#include "platform/crypto.h"
#include "tools/pkgtool/index_publication.h"
#include "tools/pkgtool/fleet_report.h"
#include "tools/pkgtool/index_signature.h"
#include "tools/pkgtool/payload_check.h"
#include "tools/pkgtool/publication.h"
#include "tools/pkgtool/package_program.h"
#include "tools/pkgtool/server_index.h"
#include "tools/pkgtool/sign_command.h"
#include "tools/pkgtool/zip_writer.h"
#include "unzip/directory.h"
#include "unzip/messages_cs.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

// Printed alone for --help or no arguments, and after every error message.
constexpr char kUsage[] =
    "usage: pkgtool --installer UpgradeSetup.exe --package <name> --out <folder>\n"
    "               --program-label <text> --upgrade-label <text> --version-label <text> --payload <list>\n"
    "               (--zip <archive.zip> | --folder <folder>) [--part-size <bytes>]\n"
    "               [--sign-command \"<signing command with {file}>\"]\n"
    "               [--index <index.ini> --build <version> [--key <private key file> <signing options>]]\n"
    "       pkgtool --re-sign <index.ini> --key <private key file> <signing options>\n"
    "       pkgtool --make-key <private key file>\n"
    "       pkgtool --fleet-report <access.log> [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv]\n"
    "signing options: [--expires-days <days, default 90>] [--accept-key <old public key>] [--first-signature]\n";

// Thrown for each error the user should see; wmain catches it, prints its text with the usage and
// exits with 1.
struct Failure {
  std::string text;
};

void Print(FILE* stream, const std::string& utf8) {
  // Console output in UTF-8 whatever the console's code page.
  std::fputs(utf8.c_str(), stream);
  // Flushing after each write keeps stdout and stderr output in the order it was produced.
  std::fflush(stream);
}

// Turns slashes into backslashes and adds a trailing one, so paths join by concatenation:
// "out/pkg" becomes "out\pkg\", and an empty string stays empty.
std::string AsFolder(std::string folder) {
  for (char& c : folder)
    if (c == '/') c = '\\';
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string ReadFileOrFail(const std::string& path) {
  std::string content;
  platform::SystemError error;
  if (!platform::ReadWholeFile(path, content, &error)) throw Failure{"cannot read \"" + path + "\": " + error.text};
  return content;
}

// Recursively gathers each file under root + relative as a zip entry named by its backslash path
// relative to root.
void CollectFolder(const std::string& root, const std::string& relative, std::vector<zipwriter::Entry>& entries) {
  WIN32_FIND_DATAW found;
  // The pattern root + relative + "*" needs both to end in a backslash, which AsFolder and the
  // recursive call provide.
  HANDLE search = FindFirstFileW(Widen(root + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) throw Failure{"cannot list \"" + root + relative + "\""};
  std::vector<std::pair<std::string, bool>> names;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    names.emplace_back(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Sorting fixes the entry order of the built archive whatever order the listing returns; folders
  // are recursed in that same sorted sequence.
  std::sort(names.begin(), names.end());
  for (const auto& [name, isFolder] : names) {
    if (isFolder) {
      CollectFolder(root, relative + name + "\\", entries);
      continue;
    }
    zipwriter::Entry entry;
    entry.name = relative + name;
    entry.data = ReadFileOrFail(root + relative + name);
    // Every entry gets the current time, not the file's own time.
    entry.time = platform::Now();
    entries.push_back(std::move(entry));
  }
}

// The archive's entry names as the installer lists them.
std::vector<std::string> ArchiveEntryNames(const std::string& archivePath) {
  if (!unzip::IsZipArchive(archivePath)) throw Failure{"\"" + archivePath + "\" is not a ZIP archive"};
  unzip::EntryList list;
  const unzip::SearchResult listed = unzip::ListArchiveEntries(archivePath, list);
  if (listed != unzip::SearchResult::Found)
    throw Failure{"cannot read the archive \"" + archivePath + "\": " + unzip::ArchiveErrorText(unzip::ErrorNumber(listed))};
  std::vector<std::string> names;
  for (const unzip::ListedEntry& entry : list) names.push_back(entry.Name);
  return names;
}

void CheckPayloadList(const std::string& payloadList, const std::vector<std::string>& entryNames) {
  // Only the first mask that selects nothing is reported.
  const std::vector<std::string> idle = pkgtool::MasksSelectingNothing(payloadList, entryNames);
  if (!idle.empty())
    throw Failure{"the payload list entry with the mask \"" + idle.front() +
                  "\" selects no file of the archive; the package would install nothing for it"};
}

// The index as it lies now (null when there is none), and the signature file of the earlier format beside it.
struct CurrentIndex {
  // A null pointer means the file is absent; get() hands that null on to VerifiedIndexBody.
  std::unique_ptr<std::string> bytes, signatureFile;
};
CurrentIndex ReadCurrentIndex(const std::string& indexPath) {
  CurrentIndex current;
  if (platform::FileExists(indexPath)) current.bytes = std::make_unique<std::string>(ReadFileOrFail(indexPath));
  // The signature file is looked for even when the index itself is missing.
  const std::string signaturePath = pkgstatus::IndexSignatureName(indexPath);
  if (platform::FileExists(signaturePath))
    current.signatureFile = std::make_unique<std::string>(ReadFileOrFail(signaturePath));
  return current;
}

// Built even when privateKey is empty; Run has already refused signing options given without
// --key.
pkgtool::IndexSigning SigningOptions(std::map<std::string, std::string>& options, const std::string& privateKey) {
  pkgtool::IndexSigning signing;
  signing.privateKey = privateKey;
  signing.firstSignature = options.count("first-signature") > 0;
  signing.now = platform::UnixTime();
  signing.expiresDays = pkgtool::kDefaultExpiresDays;
  // --expires-days must parse and lie within 1 to 3660.
  if (options.count("expires-days") &&
      (!platform::TryParseInt(options["expires-days"], signing.expiresDays) || signing.expiresDays < 1 ||
       signing.expiresDays > 3660))
    throw Failure{"--expires-days takes a number of days from 1 to 3660"};
  // The options map holds one value per name, so only the last --accept-key given is taken; it
  // must decode to kPublicKeySize bytes.
  if (options.count("accept-key")) {
    std::string key;
    if (!platform::crypto::Base64Decode(options["accept-key"], key) || key.size() != platform::crypto::kPublicKeySize)
      throw Failure{"--accept-key takes a public key as the clients' PublicKey setting holds it"};
    signing.acceptedPublicKeys.push_back(key);
  }
  return signing;
}

// Adds the signed index (and, for clients of the earlier format, its signature file) to the publication.
void AddSignedIndex(pkgtool::Publication& publication, const std::string& indexPath, const std::string& indexFile,
                    const std::string& privateKey) {
  platform::SystemError writeError;
  // Written at the path Add returns for the Index group.
  if (!platform::WriteWholeFile(publication.Add(indexPath, pkgtool::Publication::Group::Index), indexFile,
                                &writeError))
    throw Failure{"cannot write \"" + indexPath + "\": " + writeError.text};
  std::string signature, error;
  const std::string signaturePath = pkgstatus::IndexSignatureName(indexPath);
  // The separate signature file signs the complete new index file, its signature line included,
  // for clients that check the whole file against it.
  if (!pkgtool::IndexSignatureFile(privateKey, indexFile, signature, error)) throw Failure{error};
  if (!platform::WriteWholeFile(publication.Add(signaturePath, pkgtool::Publication::Group::Index), signature,
                                &writeError))
    throw Failure{"cannot write \"" + signaturePath + "\": " + writeError.text};
}

// Signs an existing index again with a new number and expiry, adding no package.
int ReSign(std::map<std::string, std::string>& options) {
  const std::string indexPath = options["re-sign"];
  if (!options.count("key")) throw Failure{"--re-sign needs --key"};
  // Only the key and the signing options may come with --re-sign.
  for (const auto& option : options)
    if (option.first != "re-sign" && option.first != "key" && option.first != "expires-days" &&
        option.first != "accept-key" && option.first != "first-signature")
      throw Failure{"--" + option.first + " does not go with --re-sign"};
  std::string privateKey, error;
  if (!pkgtool::ReadPrivateKeyFile(options["key"], privateKey, error)) throw Failure{error};
  const pkgtool::IndexSigning signing = SigningOptions(options, privateKey);
  const CurrentIndex current = ReadCurrentIndex(indexPath);
  // An existing index is required; an unsigned one passes only with --first-signature.
  if (!current.bytes) throw Failure{"no index \"" + indexPath + "\""};
  std::string body, indexFile;
  if (!pkgtool::VerifiedIndexBody(indexPath, current.bytes.get(), current.signatureFile.get(), signing, body, error) ||
      !pkgtool::SignedIndexFile(body, pkgtool::IndexFileNameOf(indexPath), signing, indexFile, error))
    throw Failure{error};
  pkgtool::Publication publication;
  AddSignedIndex(publication, indexPath, indexFile, privateKey);
  if (!publication.Commit(error)) throw Failure{error};
  // The number and expiry are read back from the file text just produced.
  Print(stdout, "signed " + indexPath + " again: " +
                    pkgtool::ReadIndexKey(indexFile, pkgstatus::kPublicationSection, pkgstatus::kPublicationNumberKey) +
                    ", valid until " +
                    pkgtool::ReadIndexKey(indexFile, pkgstatus::kPublicationSection, pkgstatus::kPublicationExpiresKey) +
                    "\n");
  return 0;
}

// The web server's combined log read for the clients' own User-Agent: who runs which build, what they got.
int FleetReportCommand(const std::vector<std::string>& args) {
  pkgtool::FleetPeriod period;
  bool csv = false;
  // args[0] is --fleet-report and args[1] the log path, so options start at 2.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--csv") {
      csv = true;
    } else if ((args[i] == "--from" || args[i] == "--to") && i + 1 < args.size() && args[i + 1].size() == 10) {
      (args[i] == "--from" ? period.from : period.to) = args[i + 1];
      ++i;
    } else {
      throw Failure{"unexpected argument \"" + args[i] + "\""};
    }
  }
  // Opened in binary mode, so CRs stay in the lines and ReadFleet strips them.
  std::ifstream log(Widen(args[1]).c_str(), std::ios::binary);
  if (!log) throw Failure{"cannot read \"" + args[1] + "\""};
  Print(stdout, pkgtool::FormatFleet(pkgtool::ReadFleet(log, period), period, csv));
  return 0;
}

// Validates all options and the current index, then writes the program and parts into a
// Publication and updates the index before committing.
int Run(const std::vector<std::string>& args) {
  std::map<std::string, std::string> options;
  // Each option is "--name value" except --first-signature; a repeated option keeps its last
  // value, and an option with no value after it is an error.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--first-signature") {
      options["first-signature"] = "";
      continue;
    }
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) throw Failure{"unexpected argument \"" + args[i] + "\""};
    options[args[i].substr(2)] = args[i + 1];
    ++i;
  }
  // Every option name Run or ReSign accepts; ReSign narrows this further.
  static const char* const kKnown[] = {"installer", "package", "out", "program-label", "upgrade-label", "version-label",
                                       "payload", "zip", "folder", "part-size", "index", "build", "key", "make-key",
                                       "sign-command", "re-sign", "expires-days", "accept-key", "first-signature"};
  for (const auto& option : options)
    if (std::find(std::begin(kKnown), std::end(kKnown), option.first) == std::end(kKnown))
      throw Failure{"unknown option --" + option.first};
  // --make-key must be the only option and prints the public key as the clients' setting line.
  if (options.count("make-key")) {
    if (options.size() != 1) throw Failure{"--make-key goes alone"};
    std::string publicKey, error;
    if (!pkgtool::MakeKeyFile(options["make-key"], publicKey, error)) throw Failure{error};
    namespace keys = client::settings_keys;
    Print(stdout, "wrote the private key " + options["make-key"] + "; keep it secret, outside the update root.\n"
                  "The clients' setting, [" + keys::kWebUpdateSection + "] in ZorvoWebUpdate.ini:\n" +
                  keys::kPublicKeyKey + "=" + publicKey + "\n");
    return 0;
  }
  if (options.count("re-sign")) return ReSign(options);
  // Returns a copy of the value or throws when the option is missing.
  auto required = [&](const char* name) {
    auto found = options.find(name);
    if (found == options.end()) throw Failure{std::string("missing --") + name};
    return found->second;
  };
  const std::string installerPath = required("installer");
  const std::string package = required("package");
  const std::string out = AsFolder(required("out"));
  if (!pkgstatus::IsSafeName(package) || package.find(' ') != std::string::npos)
    throw Failure{"the package name \"" + package + "\" is not a plain file name"};
  if (!platform::FileExists(installerPath)) throw Failure{"no installer \"" + installerPath + "\""};
  // Equal counts mean both or neither was given.
  if (options.count("zip") == options.count("folder")) throw Failure{"give either --zip or --folder"};
  if (options.count("index") != options.count("build")) throw Failure{"--index and --build go together"};
  std::string privateKey;
  if (options.count("key")) {
    std::string error;
    if (!options.count("index")) throw Failure{"--key signs the index: give --index too"};
    if (!pkgtool::ReadPrivateKeyFile(options["key"], privateKey, error)) throw Failure{error};
  }
  // Signing options without --key are refused rather than ignored.
  for (const char* signingOption : {"expires-days", "accept-key", "first-signature"})
    if (options.count(signingOption) && privateKey.empty())
      throw Failure{std::string("--") + signingOption + " goes with --key"};
  const pkgtool::IndexSigning signing = SigningOptions(options, privateKey);
  // Checked before anything is built: a refused index publishes nothing.
  std::string indexBody;
  if (options.count("index")) {
    const std::string indexPath = options["index"];
    const CurrentIndex current = ReadCurrentIndex(indexPath);
    std::string error;
    if (!privateKey.empty()) {
      if (!pkgtool::VerifiedIndexBody(indexPath, current.bytes.get(), current.signatureFile.get(), signing, indexBody,
                                      error))
        throw Failure{error};
    } else if (current.bytes) {
      // Without a key, an index carrying a signature line is refused.
      if (pkgstatus::SplitSignedIndex(*current.bytes).hasSignatureLine)
        throw Failure{"the index \"" + indexPath + "\" is signed; publish into it with --key, or clients that check "
                      "signatures refuse it"};
      // An unsigned index is taken as it is; with no index at all the body stays empty.
      indexBody = *current.bytes;
    }
  }

  // The sign command is tried on a dummy file name "x"; an empty result means no program or no
  // placeholder.
  if (options.count("sign-command") && pkgtool::SignCommandArguments(options["sign-command"], "x").empty())
    throw Failure{std::string("the sign command needs a program and ") + pkgtool::kFilePlaceholder};

  int partSize = 0;
  // Without --part-size, partSize stays 0 and the archive goes inside the program.
  if (options.count("part-size") && (!platform::TryParseInt(options["part-size"], partSize) || partSize <= 0))
    throw Failure{"the part size must be a positive number of bytes"};

  const std::string payload = required("payload");
  std::string archive;
  if (options.count("zip")) {
    if (!platform::FileExists(options["zip"])) throw Failure{"no archive \"" + options["zip"] + "\""};
    // A given archive is checked against the payload list before its bytes are read.
    CheckPayloadList(payload, ArchiveEntryNames(options["zip"]));
    archive = ReadFileOrFail(options["zip"]);
  } else {
    const std::string folder = AsFolder(options["folder"]);
    if (!platform::DirectoryExists(folder)) throw Failure{"no folder \"" + folder + "\""};
    std::vector<zipwriter::Entry> entries;
    // A folder is zipped in memory, and its entry names face the same payload check as an
    // archive's.
    CollectFolder(folder, "", entries);
    if (entries.empty()) throw Failure{"the folder \"" + folder + "\" holds no file"};
    std::vector<std::string> names;
    for (const zipwriter::Entry& entry : entries) names.push_back(entry.name);
    CheckPayloadList(payload, names);
    archive = zipwriter::BuildZip(entries);
  }

  int parts = 0;
  if (partSize > 0) {
    // The archive size divided by the part size, rounded up, and at least 1: 2500 bytes in parts
    // of 1000 give 3, and an empty archive still gives 1.
    parts = std::max<int>(1, static_cast<int>((archive.size() + partSize - 1) / partSize));
    if (parts > installer::kMaxParts)
      throw Failure{"the archive needs " + std::to_string(parts) + " parts of " + std::to_string(partSize) +
                    " bytes; at most " + std::to_string(installer::kMaxParts) + " are allowed"};
  }

  if (!platform::ForceFolders(out)) throw Failure{"cannot create the folder \"" + out + "\""};
  pkgtool::Publication publication;
  const std::string exe = out + pkgstatus::PackageProgramName(package);
  // The program is written at the path Add returns and read back from there below.
  const std::string exeTemp = publication.Add(exe, pkgtool::Publication::Group::Package);
  pkgtool::PackageProgram program;
  // The labels, the part count as text and the payload list go into the program as strings.
  program.strings = {
      {installer::kProgramLabel, required("program-label")}, {installer::kUpgradeLabel, required("upgrade-label")},
      {installer::kVersionLabel, required("version-label")}, {installer::kPartCountText, std::to_string(parts)},
      {installer::kPayloadListText, payload}};
  // The parts lie beside the program in folders other users may write: the signed program carries
  // their hash, which the installer checks before it installs them (none, also over a template's, for
  // a package that carries its archive).
  program.strings[installer::kPartsHashText] =
      parts > 0 ? platform::crypto::HexLower(platform::crypto::Sha256(archive)) : std::string();
  // With parts the archive stays out of the program; without parts it is embedded.
  program.archive = parts > 0 ? nullptr : &archive;
  program.signCommand = options["sign-command"];
  std::string error;
  if (!pkgtool::WritePackageProgram(installerPath, exeTemp, program, error)) throw Failure{error};
  // Read back after WritePackageProgram produced it, so the index's size and hash describe the
  // file as written; it is entry 0 for FileCheckKeys.
  std::vector<std::string> published{ReadFileOrFail(exeTemp)};

  for (int number = 1; number <= parts; ++number) {
    // Part n covers bytes (n-1)*partSize up to n*partSize, the last one shorter; min keeps the
    // start inside the archive, so the single part of an empty archive is empty.
    const size_t from = static_cast<size_t>(number - 1) * static_cast<size_t>(partSize);
    const std::string piece = archive.substr(std::min(from, archive.size()), static_cast<size_t>(partSize));
    // Parts join published in number order, matching their keys 1 to parts in FileCheckKeys.
    published.push_back(piece);
    platform::SystemError writeError;
    const std::string partPath = out + pkgstatus::AttachmentName(package, number);
    if (!platform::WriteWholeFile(publication.Add(partPath, pkgtool::Publication::Group::Package), piece, &writeError))
      throw Failure{"cannot write \"" + partPath + "\": " + writeError.text};
  }

  if (options.count("index")) {
    const std::string indexPath = options["index"];
    // The body is ANSI bytes, converted to UTF-8 for UpdateServerIndex and back; the build is
    // trimmed of surrounding space.
    const std::string updated = platform::Utf8ToAnsi(
        pkgtool::UpdateServerIndex(platform::AnsiToUtf8(indexBody), package, platform::Trim(options["build"]), parts,
                                   pkgtool::FileCheckKeys(published)));
    // Without a key the updated index is written as is; with one it is signed and its signature
    // file is added beside it.
    if (privateKey.empty()) {
      platform::SystemError writeError;
      if (!platform::WriteWholeFile(publication.Add(indexPath, pkgtool::Publication::Group::Index), updated,
                                    &writeError))
        throw Failure{"cannot write \"" + indexPath + "\": " + writeError.text};
    } else {
      std::string indexFile;
      if (!pkgtool::SignedIndexFile(updated, pkgtool::IndexFileNameOf(indexPath), signing, indexFile, error))
        throw Failure{error};
      AddSignedIndex(publication, indexPath, indexFile, privateKey);
    }
  }

  // A failed commit ends the run before any old part is deleted.
  if (!publication.Commit(error)) throw Failure{error};
  // Parts of an earlier build of this package that the new one does not have would be joined by mistake.
  for (int number = parts + 1; number <= installer::kMaxParts; ++number)
    platform::DeleteFileAt(out + pkgstatus::AttachmentName(package, number));
  Print(stdout, "wrote " + exe + (parts ? " and " + std::to_string(parts) + " parts" : std::string()) + "\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  // Arguments arrive as wide strings and are narrowed with Narrow for the rest of the tool.
  for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
  // No arguments prints the usage to stderr with exit code 2; --help prints it to stdout with 0.
  if (args.empty() || args[0] == "--help") {
    Print(args.empty() ? stderr : stdout, kUsage);
    return args.empty() ? 2 : 0;
  }
  try {
    // Dispatched before Run because --csv takes no value, which Run's name-value parsing would
    // refuse.
    if (args[0] == "--fleet-report") {
      if (args.size() < 2) throw Failure{"missing the log file after --fleet-report"};
      return FleetReportCommand(args);
    }
    return Run(args);
  } catch (const Failure& failure) {
    Print(stderr, "pkgtool: " + failure.text + "\n" + kUsage);
    return 1;
  }
}
