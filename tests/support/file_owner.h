#pragma once
// The owner of a file and who else may change it, as the tests of files that other users of the machine
// may plant or edit need them.
#include <string>

namespace test {

enum class Owner {
  AnotherUser,     // natively another uid; under Windows a made-up user's SID
  Administrators,  // natively root; under Windows the administrators' group, as an elevated program makes it
};

// Gives an existing file (a Windows path text) that owner. False with the reason when this system cannot:
// natively only root may give a file away; a Wine that keeps no owner that is set takes another user's
// from the host (a chown by root, which it reports as an anonymous owner), and none for the administrators.
bool SetFileOwner(const std::string& path, Owner owner, std::string& whyNot);

// Whether a user other than the current one, the administrators and the system may write, delete or
// re-permit the file (natively: group or others may write it, or another user owns it).
bool OthersMayChange(const std::string& path);

}  // namespace test
