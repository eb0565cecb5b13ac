#pragma once
// The platform's standard reports of failed file operations, with the system's text for the cause.
#include <string>

#include "platform/files.h"

namespace installer {

std::string OpenErrorText(const std::string& path, const platform::SystemError& error);
std::string CreateErrorText(const std::string& path, const platform::SystemError& error);
std::string ReadErrorText(const std::string& path, const platform::SystemError& error);
std::string WriteErrorText(const std::string& path, const platform::SystemError& error);
// A profile file that cannot be written.
std::string IniWriteErrorText(const std::string& path);

}  // namespace installer
