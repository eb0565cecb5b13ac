#pragma once

namespace installer {

// The whole program: TForm1 as the main window with the program's own resources, until it closes; with
// /SILENT the unattended install instead, whose exit code it returns.
int RunUpgradeSetup();

}  // namespace installer
