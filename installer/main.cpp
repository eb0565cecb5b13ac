// Entry point of UpgradeSetup.exe (GUI subsystem).
#include "installer/program.h"

int main() { return installer::RunUpgradeSetup(); }
