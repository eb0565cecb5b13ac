#include "client/partial_download.h"

namespace client {

PartialDownload::PartialDownload(const std::string& finalPath, const std::string& url)
    : finalPath_(finalPath), partPath_(finalPath + ".part"), resumePath_(finalPath + ".resume"), url_(url) {}

net::RangeRequest PartialDownload::ResumeRange() {
  net::RangeRequest range;
  resumeFrom_ = 0;
  std::string record;
  if (!platform::FileExists(partPath_) || !platform::ReadWholeFile(resumePath_, record)) return range;
  // Two lines: the address and the validator the server gave with the first bytes.
  const size_t lineEnd = record.find('\n');
  if (lineEnd == std::string::npos || record.compare(0, lineEnd, url_) != 0) return range;
  std::string validator = record.substr(lineEnd + 1);
  if (!validator.empty() && validator.back() == '\n') validator.pop_back();
  platform::File part;
  if (validator.empty() || !net::CanSendBack(validator) || !part.Open(partPath_, platform::File::Mode::Read)) return range;
  const long long size = part.Size();
  if (size <= 0) return range;
  resumeFrom_ = size;
  range.from = size;
  range.ifRange = validator;
  return range;
}

void PartialDownload::Discard() {
  Close();
  platform::DeleteFileAt(partPath_);
  platform::DeleteFileAt(resumePath_);
  resumeFrom_ = 0;
}

void PartialDownload::Close() { part_.Close(); }

bool PartialDownload::Commit(platform::SystemError& error) {
  Close();
  if (!platform::ReplaceFileWith(partPath_, finalPath_, &error)) return false;
  platform::DeleteFileAt(resumePath_);
  return true;
}

bool PartialDownload::Begin(const net::BodyStart& start) {
  Close();
  // Only the range that was asked for goes on the end of the part; anything else is the whole file anew.
  const bool continues = resumeFrom_ > 0 && start.statusCode == 206 && start.firstByte == resumeFrom_;
  size_ = continues ? resumeFrom_ : 0;
  if (limit_ >= 0 && start.totalLength > limit_) {
    oversized_ = true;
    return false;
  }
  if (!part_.Open(partPath_, continues ? platform::File::Mode::Append : platform::File::Mode::CreateWrite)) {
    error_ = part_.LastError();
    return false;
  }
  // A validator only for the whole file it belongs to: one the record does not hold cannot resume.
  const bool recorded = !start.validator.empty() && net::CanSendBack(start.validator) &&
                        platform::WriteWholeFile(resumePath_, url_ + "\n" + start.validator + "\n", &error_);
  if (!recorded) platform::DeleteFileAt(resumePath_);
  return true;
}

bool PartialDownload::Write(const char* data, size_t size) {
  if (limit_ >= 0 && size_ + static_cast<long long>(size) > limit_) {
    oversized_ = true;
    return false;
  }
  size_ += static_cast<long long>(size);
  if (part_.Write(data, size)) return true;
  error_ = part_.LastError();
  return false;
}

}  // namespace client
