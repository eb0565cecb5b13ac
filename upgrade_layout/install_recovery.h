#pragma once
// Recovery of an install that did not end, at the next start of the installer or the client: the
// journal of install_journal.h is followed back (the folder as it was before that install: kept files
// return, new files and folders go) or, after its commit record, forward (the kept files go). Every step
// can be made again, so a recovery cut short is finished by the next start.
#include <string>
#include <vector>

#include "upgrade_layout/install_journal.h"

namespace pkgstatus {

enum class RecoveryResult {
  NothingToDo,  // no journal, or one that had only completed work or nothing on the disk yet
  RolledBack,   // an interrupted install was undone
  Incomplete,   // something could not be put back yet (the journal stays for the next start)
  Refused,      // the journal cannot be read, names something outside its folder or was made by
                // another user: left alone
};

struct Recovery {
  RecoveryResult result = RecoveryResult::NothingToDo;
  std::string root;         // the program folder of the interrupted install
  std::string unrestored;   // Incomplete: the first file that could not be put back
  std::string journalPath;  // Refused: the journal left alone
  bool foreignOwner = false;  // Refused: because another user made it
  // Kept files of completed installs that could not be removed yet (their program still runs); they
  // stay in the journal for the next start.
  std::vector<std::string> leftovers;
};

// Recovers from the journal in journalFolder (a folder path ending in "\").
Recovery RecoverInstall(const std::string& journalFolder);

// The one Czech message that says what a recovery did; empty when there is nothing to say.
std::string RecoveryMessage(const Recovery& recovery);

// The leftover records a new install carries over from the journal there (the journal must hold
// nothing else: RecoverInstall has run).
std::vector<JournalRecord> CarriedLeftovers(const std::string& journalFolder);

// Ends a journal whose install completed or was undone: removed, or, while kept files remain that could
// not be removed, rewritten to hold only them (Windows is also asked to delete them at the next reboot,
// where the rights allow). False when the journal could not be changed.
bool CloseJournal(const std::string& journalFolder, const std::string& root, const std::vector<std::string>& leftovers);

}  // namespace pkgstatus
