#include "platform/files.h"

#include <cstdio>

// The parts of File that are the same for both backends: ownership of the handle, and whole-file helpers.
namespace platform {
namespace {
FileChangeHook changeHook = nullptr;

void Report(SystemError* out, const SystemError& e) {
  if (out) *out = e;
}

// The folder itself when something of that name exists, else its nearest parent that does.
std::string NearestExisting(std::string folder) {
  while (FileAttributesAt(folder) == kNoAttributes) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos) return std::string();
    folder.resize(slash + 1);
  }
  return folder;
}
}  // namespace

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\:") + 1); }

void SetFileChangeHook(FileChangeHook hook) { changeHook = hook; }

bool FileChangeAllowed() { return !changeHook || changeHook(); }

File::~File() { Close(); }

File::File(File&& other) noexcept
    : handle_(other.handle_),
      path_(std::move(other.path_)),
      created_(other.created_),
      error_(std::move(other.error_)) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    created_ = other.created_;
    error_ = std::move(other.error_);
    other.handle_ = -1;
  }
  return *this;
}

bool ReadWholeFile(const std::string& path, std::string& content, SystemError* error) {
  File f;
  if (!f.Open(path, File::Mode::Read)) {
    Report(error, f.LastError());
    return false;
  }
  content.clear();
  if (f.ReadToEnd(content)) return true;
  Report(error, f.LastError());
  return false;
}

bool File::ReadToEnd(std::string& content) {
  char buffer[65536];
  for (;;) {
    const long long n = Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    content.append(buffer, static_cast<size_t>(n));
  }
}

bool CanWriteInFolder(const std::string& folder, SystemError* error) {
  std::string existing = NearestExisting(folder);
  if (existing.empty()) existing = folder;
  if (existing.back() != '\\') existing += '\\';
  // A fresh name, so that no file of the user's is ever touched; a taken one is simply tried again.
  for (uint32_t attempt = 0;; ++attempt) {
    const std::string probe = existing + TemporaryFileName("~zw");
    File file;
    // Removed by the system as it closes, so that even a process killed meanwhile leaves nothing behind.
    if (file.Open(probe, File::Mode::CreateVanishing)) return true;
    const uint32_t code = file.LastError().code;
    if ((code != kErrorFileExists && code != kErrorAlreadyExists) || attempt == 100) {
      Report(error, file.LastError());
      return false;
    }
  }
}

bool WriteWholeFile(const std::string& path, std::string_view content, SystemError* error) {
  File f;
  if (!f.Open(path, File::Mode::CreateWrite) || !f.Write(content.data(), content.size())) {
    Report(error, f.LastError());
    return false;
  }
  return true;
}

std::string TemporaryFileName(const std::string& prefix) {
  // The tick count tells processes apart, the counter the names of one process.
  static uint32_t counter = 0;
  const uint32_t mixed = (TickCount() * 2654435761u) ^ (++counter * 40503u);
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(mixed));
  return prefix + digits + ".tmp";
}

bool WriteWholeFileReplacing(const std::string& path, std::string_view content, SystemError* error) {
  const std::string temporary = path + ".tmp";
  SystemError failure;
  bool written = false;
  {
    // On the disk before it takes the name: after a power cut the name never shows a file without its content.
    File file;
    written = file.Open(temporary, File::Mode::CreateWrite) && file.Write(content.data(), content.size()) && file.Flush();
    if (!written) failure = file.LastError();
  }
  if (written && ReplaceFileWith(temporary, path, &failure)) return true;
  DeleteFileAt(temporary);
  Report(error, failure);
  return false;
}

}  // namespace platform
