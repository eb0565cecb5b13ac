#pragma once
// Pieces of the headless backend that its files share with each other (not for tests).
namespace platform::headless {

void ResetPump();
void ResetApp();
void ResetProcess();
bool HasPostedActions();

}  // namespace platform::headless
