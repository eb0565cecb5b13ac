// Entry point of ZorvoWebUpdate.exe (GUI subsystem).
#include "client/program.h"

int main() { return client::RunZorvoWebUpdate(); }
