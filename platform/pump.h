#pragma once
// The message pump that keeps the single-threaded programs alive during long work.

namespace platform {

// Handles every message waiting in the thread's queue. Headless: runs the actions tests posted.
void ProcessMessages();

}  // namespace platform
