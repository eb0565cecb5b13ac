#pragma once
// The install as the window runs it: check the target, produce the temporary archive, open it, wait for
// the files in use, extract the payload, report, stamp the installation log and close. Each step says
// what it has to say and returns a Step; the work is install_steps.h, this unit shows it.
#include <cstdint>
#include <functional>
#include <string>

#include "installer/configuration.h"
#include "installer/install_target.h"
#include "installer/install_transaction.h"
#include "platform/files.h"
#include "unzip/directory.h"
#include "unzip/extractor.h"

namespace installer {

// What the install does to its window.
struct InstallWindow {
  std::function<void()> EnterBusy;   // hourglass, controls disabled, "processing" shown
  std::function<void()> LeaveBusy;   // only "Zpět" usable again
  std::function<void()> ReadyAgain;  // usable for another try
  std::function<void()> Close;
};

// One install as the window asked for it.
struct InstallRequest {
  std::string tempArchive;
  InstallTarget target;
  int32_t partCount = 0;
  std::string payloadList;
};

class InstallFlow {
 public:
  InstallFlow(const ProgramContext& program, InstallWindow window);

  void Run(const InstallRequest& request);

 private:
  // How a step of the install ended; the step has shown what it had to say.
  enum class Step {
    Go,         // the next step follows
    Stop,       // ended before anything was written; the window stays, only "Zpět" usable
    Cancelled,  // nothing was written (the user cancelled, or the journal could not be begun); the window is
                // ready for another try
    Failed,     // not completed: undone (unless it ran to its end), the warning, the window closes
  };
  // What the extraction left for the end of the install.
  struct InstallRun {
    bool extracting = false;  // the extraction has begun
    bool ranToEnd = false;    // every payload entry was offered to the engine
    std::string errorText;    // the count of failed entries and why the install could not end, for the warning
  };
  // The checks before the busy state: target, payload list, rights, an interrupted earlier install.
  bool MayStartInstall(const InstallRequest& request);
  Step MakeTempArchive(const InstallRequest& request, platform::File& pinned);
  Step OpenTempArchive(const InstallRequest& request, unzip::ListedArchive& payload);
  Step ArchiveFailed(const std::string& tempArchive, const std::string& why);
  // Asks until the files the package would replace are free: Go, or Cancelled by the user.
  Step WaitForFilesInUse(const InstallRequest& request, const unzip::ListedArchive& payload);
  Step Extract(const InstallRequest& request, unzip::ListedArchive& payload, InstallTransaction& transaction,
               InstallRun& run);
  // False when the installation log could not be written (the error has been shown).
  bool WriteInstallStamp(const InstallTarget& target);

  const ProgramContext& program_;
  InstallWindow window_;
  // One engine for the window's life: an install started again from a pumped message gets "in use".
  unzip::Extractor engine_;
};

}  // namespace installer
