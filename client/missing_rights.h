#pragma once
// An Upgrade folder that the program may not write, as under "Program Files" without elevation, is said at
// start in one message; where a start with elevation could help, it is offered.
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/process.h"

namespace client {

// Says that upgradeDir cannot be written (error: why) and offers the elevated start where it can help. The
// elevated copy must find the single-instance name free: releaseGuard frees it before the start, and
// instanceMutex (may be null) takes the name again when the start fails. True when the elevated copy was
// started: this one then closes.
bool ReportMissingRights(const std::string& upgradeDir, const platform::SystemError& error,
                         const std::function<void()>& releaseGuard, platform::NamedMutex* instanceMutex);

}  // namespace client
