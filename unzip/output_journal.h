#pragma once
// What an extraction writes, told to a caller that wants to be able to undo it (an install).
#include <string>

#include "platform/files.h"

namespace unzip {

class OutputJournal {
 public:
  virtual ~OutputJournal() = default;
  // Before the driver makes a folder or extracts an entry: the folder (ending in a backslash) or the
  // file it is about to create.
  virtual void WillCreate(const std::string& path) = 0;
  // The name of the next temporary file to try for a target, in the target's folder, so that the caller
  // knows it before it exists; empty refuses the entry. Must not throw.
  virtual std::string TemporaryName(const std::string& target) = 0;
  // Puts a finished entry, complete in a temporary file of the target's folder and still open, in the
  // target's place (File::MoveTo). False when the target cannot be replaced; the temporary file is then
  // still there under its name. Must not throw.
  virtual bool Place(platform::File& finished, const std::string& target) = 0;
};

}  // namespace unzip
