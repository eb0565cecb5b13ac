#pragma once
// A package file on its way: received into "<file>.part" beside its final name, block by block, so that
// memory stays flat whatever its size. "<file>.resume" beside it keeps the address and the server's
// validator, so that a later run of the same file asks only for the rest (Range with If-Range). The file
// takes its final name only when Commit() is called after the checks. With a size limit, the file is cut
// off at the first byte past it.
#include <string>

#include "net/body_sink.h"
#include "net/http_client.h"
#include "platform/files.h"

namespace client {

class PartialDownload : public net::BodySink {
 public:
  PartialDownload(const std::string& finalPath, const std::string& url);

  // The file may not grow past maxBytes (the size its index states).
  void LimitSize(long long maxBytes) { limit_ = maxBytes; }
  // Whether the server sent more than the limit (or announced more); the part then holds no byte past it.
  bool Oversized() const { return oversized_; }
  // The range that continues an earlier transfer of the same address, or the whole file.
  net::RangeRequest ResumeRange();
  // Forgets what an earlier transfer left, so that the next one starts from the first byte.
  void Discard();
  // Ends the writing; the part stays for a later run unless Discard() or Commit() follows.
  void Close();
  // Puts the complete part in the place of the final file.
  bool Commit(platform::SystemError& error);
  const std::string& PartPath() const { return partPath_; }
  // Why the last Begin() or Write() failed.
  const platform::SystemError& WriteError() const { return error_; }

  bool Begin(const net::BodyStart& start) override;
  bool Write(const char* data, size_t size) override;

 private:
  std::string finalPath_, partPath_, resumePath_, url_;
  long long resumeFrom_ = 0;
  long long limit_ = -1;  // none
  long long size_ = 0;    // of the part so far
  bool oversized_ = false;
  platform::File part_;
  platform::SystemError error_;
};

}  // namespace client
