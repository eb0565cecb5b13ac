#pragma once
// The download of the ticked packages: each into its own folder under the Upgrade folder, with its status
// file ("Download" = 1 once every file of it arrived), counting the files as it goes. Every error is said
// where it happens.
#include <functional>
#include <string>
#include <vector>

#include "client/file_check.h"

namespace client {

class IndexFile;

struct DownloadOutcome {
  int packagesDownloaded = 0;     // all files fetched, "Download" = 1
  int packagesFailed = 0;         // refused name, folder not made or a file not fetched
  bool stopped = false;           // ended by the stop button or the close box
  bool statusNotWritten = false;  // a package status file could not be written; the run ended there
};

// What the download needs of the window and the search before it.
struct DownloadHooks {
  // The index that the search kept under an index name.
  std::function<const IndexFile&(const std::string& indexName)> indexOf;
  // One file into folder, kept only when it matches expected; false after saying what went wrong.
  std::function<bool(const std::string& fileName, const std::string& folder, const ExpectedFile& expected)> fetch;
  // The done-th file of total begins.
  std::function<void(long long done, long long total)> fileCounted;
  // The stop button was pressed (or the run's time is up).
  std::function<bool()> stopRequested;
};

struct DownloadTarget {
  std::string upgradeDir;
  std::string publicKey;  // set: only files that the signed index vouches for are fetched
  std::string publisher;  // the signer a package program must carry; empty: not checked
};

// Fetches the packages of names (the download list) with their status files.
DownloadOutcome DownloadPackages(const std::vector<std::string>& names, const DownloadTarget& target,
                                 const DownloadHooks& hooks);

}  // namespace client
