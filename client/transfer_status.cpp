/*
 * Carries transfer events to the window. Status and byte counts go to the status bar's third
 * panel. Byte counts also go to the progress bar when one is set. Every event becomes a
 * time-stamped line passed to the log callback.
 */
#include "client/transfer_status.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "client/texts.h"
#include "client/transfer_log.h"
#include "platform/pump.h"

namespace client {
namespace {

constexpr int kStatusPanel = 2;

}  // namespace

TransferStatus::TransferStatus(platform::ui::StatusBar& statusBar, std::function<void(const std::string&)> log)
    : statusBar_(statusBar), log_(std::move(log)) {}

void TransferStatus::Log(const std::string& line) { log_(LogTimeStamp() + " " + line); }

void TransferStatus::Status(const std::string& text) {
  statusBar_.SetPanelText(kStatusPanel, text);
  log_(LogTimeStamp() + " Status: " + text);
}

void TransferStatus::WorkBegin(long long expectedBytes) {
  log_(LogTimeStamp() + " Work begin: " + std::to_string(expectedBytes));
  if (progressBar_) {
    progressBar_->SetPosition(0);
    // The bar takes an int, so a size over INT_MAX is clamped. A size that was not announced gives
    // a maximum of 0, which makes Work show bytes only.
    progressBar_->SetMax(static_cast<int>(std::min<long long>(expectedBytes, INT_MAX)));
  }
  if (expectedBytes > 0) statusBar_.SetPanelText(kStatusPanel, texts::kTransfering + std::to_string(expectedBytes));
}

void TransferStatus::Work(long long bytesSoFar) {
  log_(LogTimeStamp() + " Work: " + std::to_string(bytesSoFar));
  // The total shown is the bar's maximum, not the announced size. A max above 0 implies a bar
  // exists, so the position is set only then. With file "a.zip", 1000 bytes and max 5000, the
  // panel reads "a.zip  1000 z 5000 ".
  const int max = progressBar_ ? progressBar_->Max() : 0;
  std::string text = currentFileName_ + "  " + std::to_string(bytesSoFar);
  if (max <= 0) {
    text += " ";
  } else {
    text += texts::kOf + std::to_string(max) + " ";
    progressBar_->SetPosition(static_cast<int>(std::min<long long>(bytesSoFar, INT_MAX)));
  }
  statusBar_.SetPanelText(kStatusPanel, text);
  statusBar_.Repaint();
  if (progressBar_) progressBar_->Repaint();
  // Handles pending window messages, so the repaint shows and the stop button can act while the
  // transfer runs.
  platform::ProcessMessages();
}

void TransferStatus::WorkEnd() {
  log_(LogTimeStamp() + " Work end");
  statusBar_.SetPanelText(kStatusPanel, texts::kTransferEnded);
  if (progressBar_) progressBar_->SetPosition(0);
}

void TransferStatus::Pump() { platform::ProcessMessages(); }

}  // namespace client
