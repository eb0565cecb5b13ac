#pragma once
namespace client {

// The whole program: single-instance guard, main window, message loop. Returns the exit code.
int RunZorvoWebUpdate();

}  // namespace client
