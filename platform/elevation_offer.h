#pragma once
// A folder that the program may not write, as under "Program Files" without elevation: one message says
// so and, where a start with elevation could help, offers it.
#include <string>

namespace platform {

// Shows text as an error where a start with elevation cannot help; else text and question with Yes and No
// (Yes the default). True when Yes was chosen: the caller then starts itself elevated.
bool OfferRestartElevated(const std::string& text, const std::string& question);

}  // namespace platform
