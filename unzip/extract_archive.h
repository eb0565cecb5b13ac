#pragma once
// Extracting the entries of an archive that a mask selects into a target folder, asking the user
// whether to go on after each failed entry.
#include <cstdint>
#include <functional>
#include <string>

#include "unzip/directory.h"
#include "unzip/entry_names.h"
#include "unzip/extractor.h"
#include "unzip/output_journal.h"

namespace unzip {

// Told of every failed entry (its name as listed and its result code) before the question is asked.
using EntryFailureObserver = std::function<void(const std::string& entryName, ResultCode code)>;

// Extracts the listed entries that the mask selects; the target folder is made first. targetFolder
// ends with a backslash. stop and errorCount belong to the caller and carry over between calls: a
// failed entry adds 1 to the count, and an answer other than yes (the engine's askToContinue) sets
// stop. A journal is told of every folder and file before it is made.
void ExtractArchive(Extractor& engine, ListedArchive& archive, const std::string& mask,
                    const std::string& targetFolder, bool& stop, int32_t& errorCount,
                    const EntryFailureObserver& onFailure = {}, OutputJournal* journal = nullptr);
// The same for one mask of an archive opened here: what opening it came to (ListedArchive::Open);
// the target folder is made whatever it was.
SearchResult ExtractArchive(Extractor& engine, const std::string& archivePath, const std::string& mask,
                            const std::string& targetFolder, bool& stop, int32_t& errorCount,
                            const EntryFailureObserver& onFailure = {}, OutputJournal* journal = nullptr);

// Creates the folder (path ends with a backslash) with its missing parents; reports nothing.
void ForceFolder(const std::string& path);

}  // namespace unzip
