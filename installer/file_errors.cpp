/*
 * Builds the messages for failed file operations: a fixed sentence with the path in quotes,
 * followed by the system's cause text when there is one.
 */
#include "installer/file_errors.h"

namespace installer {
namespace {
std::string WithCause(std::string text, const platform::SystemError& error) {
  // An empty cause adds nothing, so the message ends at its own full stop, as in: Cannot open file
  // "a.ini".
  if (!error.text.empty()) text += " " + error.text;
  return text;
}
}  // namespace

std::string OpenErrorText(const std::string& path, const platform::SystemError& error) {
  return WithCause("Cannot open file \"" + path + "\".", error);
}
std::string CreateErrorText(const std::string& path, const platform::SystemError& error) {
  return WithCause("Cannot create file \"" + path + "\".", error);
}
std::string ReadErrorText(const std::string& path, const platform::SystemError& error) {
  return WithCause("Read error in file \"" + path + "\".", error);
}
std::string WriteErrorText(const std::string& path, const platform::SystemError& error) {
  return WithCause("Write error in file \"" + path + "\".", error);
}
std::string IniWriteErrorText(const std::string& path) { return "Unable to write to " + path; }

}  // namespace installer
