// Natively there is no system that verifies Authenticode against trusted roots: a check asked for
// fails closed, so that a publisher setting never lets an unverified program count.
#include "platform/code_signature.h"

namespace platform {

SignatureCheck CheckPublisher(const std::string&, const std::string&) {
  SignatureCheck check;
  check.verdict = SignatureVerdict::Unavailable;
  check.detail = "Authenticode signatures are verified by Windows only";
  return check;
}

}  // namespace platform
