#pragma once
// What the window shows of the transfer of one file while it runs: the status bar's third panel (status,
// file name and bytes), the progress bar in its first panel, and every event in the transfer log.
#include <functional>
#include <string>

#include "client/transfer_progress.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"

namespace client {

class TransferStatus : public TransferProgress {
 public:
  // log: one line of the transfer log, time stamp included.
  TransferStatus(platform::ui::StatusBar& statusBar, std::function<void(const std::string&)> log);

  // The progress bar made with the window (null once it is gone).
  void SetProgressBar(platform::ui::ProgressBar* progressBar) { progressBar_ = progressBar; }
  // The package file being fetched, as the status bar names it; empty for an index and between files.
  const std::string& CurrentFileName() const { return currentFileName_; }
  void FileEnded() { currentFileName_.clear(); }

  void Log(const std::string& line) override;
  void Status(const std::string& text) override;
  void WorkBegin(long long expectedBytes) override;
  void Work(long long bytesSoFar) override;
  void WorkEnd() override;
  void FileBegins(const std::string& shownName) override { currentFileName_ = shownName; }
  void Pump() override;

 private:
  platform::ui::StatusBar& statusBar_;
  platform::ui::ProgressBar* progressBar_ = nullptr;
  std::function<void(const std::string&)> log_;
  std::string currentFileName_;
};

}  // namespace client
