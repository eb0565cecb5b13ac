#pragma once
// The ZIP engine wired to the installer's window system: its pump and its question box.
#include "unzip/engine_callbacks.h"

namespace installer {

// pump: the thread's message queue; askToContinue: the Czech confirmation box, no as the default.
unzip::EngineCallbacks EngineCallbacksForWindows();

}  // namespace installer
