#include "net/auth_challenge.h"

#include "platform/text.h"

namespace net {

bool OffersBasic(const std::vector<std::string>& challenges) {
  for (const std::string& value : challenges) {
    std::string lower = platform::LowerAscii(value);
    for (size_t at = lower.find("basic"); at != std::string::npos; at = lower.find("basic", at + 1)) {
      bool startsToken = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ',';
      bool endsToken = at + 5 == lower.size() || lower[at + 5] == ' ' || lower[at + 5] == ',';
      if (startsToken && endsToken) return true;
    }
  }
  return false;
}

}  // namespace net
