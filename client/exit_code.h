#pragma once
// The exit code of ZorvoWebUpdate.exe. A run with a window ends with NothingNew (0); an unattended run
// (/AUTO) says what happened. The values are documented for administrators' scripts: never renumber.
namespace client {

enum class ExitCode : int {
  NothingNew = 0,          // no package to download (none listed, or all downloaded before)
  Downloaded = 1,          // every package the search ticked was downloaded
  SomeFileFailed = 2,      // a package file or folder failed; the other packages were downloaded
  BadCommandLine = 3,      // /AGE= or /BLD= missing or empty
  SettingsUnreadable = 4,  // the settings file exists but cannot be read
  ServerUnreachable = 5,   // a server index could not be fetched, or was refused (signature, name, number, expiry)
  AlreadyRunning = 6,      // another copy of the program runs
  RunTimedOut = 7,         // the run reached its time limit (/TIMEOUT=); a file cut off continues next time
};

}  // namespace client
