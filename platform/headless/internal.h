#pragma once
// Pieces of the headless backend that its files share with each other (not for tests).
#include <string>

namespace platform::headless {

void ResetPump();
void ResetApp();
void ResetProcess();
bool HasPostedActions();
void RecordAppEvent(const std::string& event);

}  // namespace platform::headless
