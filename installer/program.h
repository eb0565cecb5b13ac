#pragma once

namespace installer {

// The whole program: TForm1 as the main window with the program's own resources, until it closes.
int RunUpgradeSetup();

}  // namespace installer
