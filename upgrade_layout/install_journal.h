#pragma once
// The write-ahead journal of an install into a program folder. Each step that changes the folder is
// recorded before it is made and the record reaches the disk (Sync) before the change does; the next
// start of either program reads it (install_recovery.h) and puts the folder back. One record a line:
// the fields, separated by tabs, and a checksum of them, so that a line torn by a power cut is known.
#include <string>
#include <vector>

#include "platform/files.h"

namespace pkgstatus {

// The journal's file name in its folder, and the list of kept files still to be removed.
inline constexpr char kInstallJournalName[] = "ZorvoInstall.jnl";
inline constexpr char kLeftoverListName[] = "ZorvoLeftovers.jnl";

// The folder of the journal of an install into target (a normal folder path): the Upgrade folder beside
// it, or the target itself when that is an Upgrade folder.
std::string InstallJournalFolder(const std::string& target, bool targetIsUpgradeFolder);

// The path with "." and ".." steps resolved and repeated backslashes made one, as Windows resolves them
// before any file call; a path without a drive or "\\server\share" stays as it is.
std::string NormalPath(const std::string& path);

enum class JournalStep : char {
  FolderMade = 'D',  // path: a folder the install makes (ending in "\")
  Temporary = 'T',   // path: a temporary file the install may create
  NewFile = 'N',     // path: a file that was not there and that the install places
  KeptAside = 'K',   // path: a file the install replaces; kept: the name it is kept under meanwhile
  Committed = 'C',   // the install is complete: what remains is removing the kept files
  Leftover = 'L',    // path: a kept file of a completed install still to be removed
};

struct JournalRecord {
  JournalStep step = JournalStep::Committed;
  std::string path;
  std::string kept;
};

class InstallJournal {
 public:
  // Creates the journal for changes inside root, holding the records carried over from the one it
  // replaces (leftovers), and makes it reach the disk before it takes its name. Other users may read it
  // and never change it: the folder it lies in is one that every user of the suite writes.
  bool Create(const std::string& journalPath, const std::string& root, const std::vector<JournalRecord>& carried,
              platform::SystemError* error = nullptr);
  bool IsOpen() const { return file_.IsOpen(); }
  // Adds a record, written by the next Sync.
  void Add(JournalStep step, const std::string& path, const std::string& kept = std::string());
  bool HasUnsynced() const { return !pending_.empty(); }
  // Writes the added records and makes them reach the disk; false when they could not (the change they
  // describe must then not be made).
  bool Sync();
  void Close() { file_.Close(); }
  // Why the last Create or Sync failed.
  const platform::SystemError& LastError() const { return file_.LastError(); }

 private:
  platform::File file_;
  std::string pending_;
};

// The bytes of a journal with these records, as Create and Sync write them.
std::string JournalText(const std::string& root, const std::vector<JournalRecord>& records);

enum class JournalRead {
  Read,          // root and records are the journal's
  Empty,         // no byte of it reached the disk: nothing was changed
  Unreadable,    // cannot be opened, or damaged before its last line
  LeadsOutside,  // its root is not beside its folder, or a record names something outside the root
  ForeignOwner,  // made by a user other than the current one, the administrators or the system
};
// Reads a journal. A torn or damaged tail is left out: the changes it would describe were never made.
JournalRead ReadInstallJournal(const std::string& journalPath, std::string& root, std::vector<JournalRecord>& records);

}  // namespace pkgstatus
