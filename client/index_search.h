#pragma once
// The search for updates in one server index: fetched, with a public key accepted only when its signature
// verifies (a refusal is said in Czech), walked for the packages newer than the installed build, and kept
// for the download that follows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/index_file.h"
#include "client/index_walk.h"

namespace client {

class IndexSearch {
 public:
  // fetchIndex: the index file into text, false when it did not arrive (what went wrong already said);
  // log: one line "title: text" of the transfer log.
  using FetchIndexFn = std::function<bool(const std::string& fileName, std::string& text)>;
  using LogFn = std::function<void(const std::string& title, const std::string& text)>;
  IndexSearch(FetchIndexFn fetchIndex, LogFn log);

  struct Place {
    std::string key;         // the key typed in the window, part of the index file's name
    std::string upgradeDir;  // where the packages and the accepted publication numbers lie
    std::string publicKey;   // empty: indexes are not verified
  };
  // The walk over indexName's file; none when it was not fetched or not accepted. Refused package names are
  // said, packages of another index logged.
  std::optional<IndexWalk> Scan(const std::string& indexName, const std::string& installedBuild, const Place& place);
  // The index kept under that name (an empty one when it was not fetched).
  IndexFile& Cached(const std::string& indexName);
  void Clear() { cache_.clear(); }

 private:
  // With a public key: true only when the fetched index is signed, is the one asked for and is not older
  // than one accepted before nor expired; indexText is then what the signature covers, and the publication
  // number is kept. Otherwise an error dialog says why the index is refused.
  bool AcceptSigned(const std::string& indexFileName, const std::string& indexBytes, const Place& place,
                    std::string& indexText);

  FetchIndexFn fetchIndex_;
  LogFn log_;
  std::vector<std::pair<std::string, std::unique_ptr<IndexFile>>> cache_;
};

}  // namespace client
