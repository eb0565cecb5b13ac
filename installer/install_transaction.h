#pragma once
// One install as one transaction: every file it creates or replaces and every folder it makes is
// recorded; a replaced file is kept aside, renamed in its own folder, until the install ends. Undoing
// puts the program folder back as it was; finishing removes what was kept aside. With a journal
// (Begin) every step is also written ahead to the disk, so that the next start of the installer or the
// client can undo an install that died (upgrade_layout/install_recovery.h).
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "unzip/output_journal.h"
#include "upgrade_layout/install_journal.h"

namespace installer {

class InstallTransaction : public unzip::OutputJournal {
 public:
  // Starts the journal in journalFolder for an install into root (a normal folder path), carrying over
  // the kept files that earlier installs could not remove. False when it cannot be written.
  bool Begin(const std::string& journalFolder, const std::string& root, platform::SystemError* error = nullptr);
  // Records the folders and files an extraction is about to make or replace, in one write that reaches
  // the disk before the first of them: the names of their temporary and kept files are chosen here.
  void Plan(const std::vector<std::string>& targets);

  void WillCreate(const std::string& path) override;
  std::string TemporaryName(const std::string& target) override;
  bool Place(platform::File& finished, const std::string& target) override;

  // What an undo could not put back: the first such file, and where its old content is kept (empty
  // when the file was new and could not be removed).
  struct Unrestored {
    std::string target;
    std::string keptAs;
  };
  // Undoes the install, newest first. False when something could not be put back (the journal then
  // stays, for the next start to finish the undo).
  bool RollBack(Unrestored& unrestored);
  // The files the install has put in place so far, each once, in the order they were first placed.
  std::vector<std::string> PlacedFiles() const;
  // Ends a completed install: the kept files are removed (one that cannot be, such as a running
  // program, stays under its temporary name and is removed at a later start). False when the journal's
  // commit record could not be made to reach the disk: nothing is removed, and the install must be undone
  // (RollBack). JournalError then says why.
  bool Finish();
  std::string JournalPath() const;
  const platform::SystemError& JournalError() const { return journal_.LastError(); }

 private:
  struct PlacedFile {
    std::string target;
    std::string kept;  // where the previous file went; empty when the target was new
  };
  // The names chosen ahead for a target that Plan recorded.
  struct Planned {
    std::string temporary;  // empty once handed out
    std::string kept;       // empty for a target that was not there
    bool placed = false;
  };
  bool KeepAside(const std::string& target, const std::string& planned, std::string& kept);
  void NoteFolders(const std::string& path);
  void RemoveFolders();
  // Writes what was recorded since the last time; false when the journal cannot be written, and then
  // the change must not be made.
  bool Synced();
  Planned* PlannedFor(const std::string& target);

  std::vector<PlacedFile> files_;
  std::vector<std::string> folders_;  // made by the install, parents before their children
  // Every folder WillCreate has judged, so that the entries of one folder do not ask again.
  std::unordered_set<std::string> judged_;
  pkgstatus::InstallJournal journal_;
  std::string journalFolder_;
  bool journalFailed_ = false;
  std::unordered_map<std::string, Planned> planned_;  // by the upper-cased normal path
};

}  // namespace installer
