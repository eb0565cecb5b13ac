#pragma once
// The unattended install (/SILENT): the install of the window's "&Instalovat" into the folder of /DIR=
// or the proposed one, with no window and no question. A failed entry ends the install and the folder
// is put back. The outcome is the exit code and a plain-text report; the installation log is written
// as by the window.
#include <string>

#include "installer/command_line.h"
#include "installer/configuration.h"

namespace installer {

// Exit codes of an unattended install.
enum class SilentExit : int {
  Installed = 0,
  TargetRefused = 1,     // no folder proposed, not the suite's folder, or a folder that cannot take files
  ExtractionFailed = 2,  // the archive cannot be read or an entry failed; the folder was put back
  NoArchive = 3,         // a part is missing or cannot be joined, no embedded archive, or no temporary archive
  LogNotWritten = 4,     // installed, but the installation log could not be written
  BadCommandLine = 5,    // /SILENT together with /ROZDELIT, which needs the window
  FilesInUse = 6,        // files the package would replace are held by another program; nothing was changed
  EarlierInstallNotUndone = 7,  // an interrupted earlier install could not be undone yet; nothing was changed
};

// The report's name: <package name>Report.txt.
std::string SilentReportName(const std::string& programFile);

// Runs the install and writes the report: beside the installation log when the install got as far as
// writing one, otherwise beside the program file.
SilentExit RunSilentInstall(const ProgramContext& program, const InstallerCommandLine& commandLine);

}  // namespace installer
