/*
 * Serves machine policy from one process-wide override that tests set: every key reads the same
 * values, and the unreadable flag makes every read fail as denied.
 */
#include "platform/machine_policy.h"

namespace platform {
namespace {

struct Override {
  PolicyValues values;
  bool unreadable = false;
};

Override& Current() {
  static Override current;
  return current;
}

}  // namespace

bool ReadMachinePolicy(const std::string&, PolicyValues& values, std::string& error) {
  if (Current().unreadable) {
    error = "access denied";
    return false;
  }
  values = Current().values;
  return true;
}

void OverrideMachinePolicy(const PolicyValues& values, bool unreadable) { Current() = {values, unreadable}; }

}  // namespace platform
