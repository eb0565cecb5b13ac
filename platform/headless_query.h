#pragma once
// Headless answers to the input box and the folder browser, with a record of each one shown.
#include <functional>
#include <string>
#include <vector>

namespace platform::headless {

struct QueryRecord {
  std::string kind;  // "input" or "folder"
  std::string title;   // input: title; folder: instruction
  std::string prompt;  // input only
  std::string value;   // input: proposed value; folder: the start folder (empty when none exists)
};

// Answers every later query: return true and set answer to confirm, false to cancel. Without a
// responder every query is cancelled.
void SetQueryResponder(std::function<bool(const QueryRecord&, std::string& answer)> responder);
const std::vector<QueryRecord>& Queries();
void ResetQueries();

}  // namespace platform::headless
