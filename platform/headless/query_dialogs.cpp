/*
 * Headless input box and folder browser: each query is logged as a QueryRecord and answered by the
 * test's responder. Without a responder, or when it returns false, the query is cancelled and the
 * caller's value stays unchanged.
 */
#include "platform/query_dialogs.h"

#include "platform/files.h"
#include "platform/headless_query.h"

namespace platform {
namespace headless {
namespace {
std::function<bool(const QueryRecord&, std::string&)> responder;
std::vector<QueryRecord>& Log() {
  static std::vector<QueryRecord> log;
  return log;
}

bool Ask(const QueryRecord& record, std::string& answer) {
  Log().push_back(record);
  return responder && responder(record, answer);
}
}  // namespace

void SetQueryResponder(std::function<bool(const QueryRecord&, std::string&)> fn) { responder = std::move(fn); }
const std::vector<QueryRecord>& Queries() { return Log(); }
void ResetQueries() {
  responder = nullptr;
  Log().clear();
}
}  // namespace headless

bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) {
  // The responder edits a copy that starts as the current value, so value changes only when the
  // query is confirmed.
  std::string answer = value;
  if (!headless::Ask({"input", title, prompt, value}, answer)) return false;
  value = answer;
  return true;
}

bool SelectDirectory(const std::string& instruction, const std::string& startFolder, std::string& folder) {
  // A missing start folder is recorded as empty. The answer starts empty and replaces folder
  // whole.
  const std::string start = DirectoryExists(startFolder) ? startFolder : std::string();
  std::string answer;
  if (!headless::Ask({"folder", instruction, "", start}, answer)) return false;
  folder = answer;
  return true;
}

}  // namespace platform
