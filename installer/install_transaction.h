#pragma once
// One install as one transaction: every file it creates or replaces and every folder it makes is
// recorded; a replaced file is kept aside, renamed in its own folder, until the install ends. Undoing
// puts the program folder back as it was; finishing removes what was kept aside.
#include <string>
#include <unordered_set>
#include <vector>

#include "unzip/output_journal.h"

namespace installer {

class InstallTransaction : public unzip::OutputJournal {
 public:
  void WillCreate(const std::string& path) override;
  bool Place(platform::File& finished, const std::string& target) override;

  // What an undo could not put back: the first such file, and where its old content is kept (empty
  // when the file was new and could not be removed).
  struct Unrestored {
    std::string target;
    std::string keptAs;
  };
  // Undoes the install, newest first. False when something could not be put back.
  bool RollBack(Unrestored& unrestored);
  // The files the install has put in place so far, each once, in the order they were first placed.
  std::vector<std::string> PlacedFiles() const;
  // Ends a completed install: the kept files are removed (one that cannot be, such as a running
  // program, stays under its temporary name).
  void Finish();

 private:
  struct PlacedFile {
    std::string target;
    std::string kept;  // where the previous file went; empty when the target was new
  };
  bool KeepAside(const std::string& target, std::string& kept);

  std::vector<PlacedFile> files_;
  std::vector<std::string> folders_;  // made by the install, parents before their children
  // Every folder WillCreate has judged, so that the entries of one folder do not ask again.
  std::unordered_set<std::string> judged_;
};

}  // namespace installer
