#pragma once
// Access lists of the files we make for one user (a private key) or guard from other users (the install
// journal), and the owner test of a file some other user may have put in our place.
#include <windows.h>

#include <vector>

namespace platform::win32 {

using Sid = std::vector<BYTE>;

// The SID of the user the process runs as; empty when it cannot be read.
Sid CurrentUserSid();
// A well-known SID (the administrators, the system, everyone); empty when the system cannot make it.
Sid WellKnownSid(WELL_KNOWN_SID_TYPE type);

struct AccessEntry {
  Sid sid;
  DWORD rights = 0;
};

// Security attributes for CreateFileW whose access list holds exactly these entries, nothing inherited
// from the folder; the owner is the given one, or the process's default owner when it is empty.
class FileSecurity {
 public:
  // False with the system's error when a SID is missing or the descriptor cannot be built.
  bool Build(std::vector<AccessEntry> entries, Sid owner = Sid());
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  std::vector<AccessEntry> entries_;
  Sid owner_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// Whether the owner of the open file is the current user, the administrators or the system.
bool OwnedByUserOrSystem(HANDLE file);

}  // namespace platform::win32
