// Secrets kept for the user: DPAPI under Wine, the native stand-in (AES-GCM with the user's key file)
// natively. Neither keeps the secret readable, and neither opens changed or foreign data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/user_secret.h"

namespace {

#ifndef _WIN32
// The native key lives below XDG_CONFIG_HOME: each test gets a folder of its own.
class KeyFolder {
 public:
  explicit KeyFolder(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() / ("zorvo_secret_" + name + std::to_string(platform::TickCount()))) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_ = old, hadOld_ = true;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~KeyFolder() {
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path KeyFile() const { return folder_ / "zorvo" / "user.key"; }

 private:
  std::filesystem::path folder_;
  std::string old_;
  bool hadOld_ = false;
};
#endif

TEST(UserSecret, SealedForTheUserAndOpenedOnlyUnchanged) {
#ifndef _WIN32
  KeyFolder keys("a");
#endif
  const std::string secret = "tajné heslo 123";
  std::string sealed, error, opened;
  ASSERT_TRUE(platform::ProtectForUser(secret, sealed, error)) << error;
  EXPECT_EQ(sealed.find("heslo"), std::string::npos);
  ASSERT_TRUE(platform::UnprotectForUser(sealed, opened, error)) << error;
  EXPECT_EQ(opened, secret);

  std::string again;
  ASSERT_TRUE(platform::ProtectForUser(secret, again, error)) << error;
  EXPECT_NE(again, sealed) << "every sealing is fresh";

#ifdef _WIN32
  // DPAPI's blob begins with fields that Wine's copy does not check; its end is the signature.
  const std::vector<size_t> changedBytes = {sealed.size() - 1};
#else
  const std::vector<size_t> changedBytes = {0, sealed.size() / 2, sealed.size() - 1};
#endif
  for (size_t at : changedBytes) {
    std::string changed = sealed;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(platform::UnprotectForUser(changed, opened, error)) << at;
  }
  EXPECT_FALSE(platform::UnprotectForUser(sealed.substr(0, 10), opened, error));
  EXPECT_FALSE(platform::UnprotectForUser("", opened, error));
}

#ifndef _WIN32
TEST(UserSecret, NativeKeyIsTheUsersOnlyAndAnotherKeyCannotOpen) {
  std::string sealed, error, opened;
  {
    KeyFolder keys("b");
    ASSERT_TRUE(platform::ProtectForUser("heslo", sealed, error)) << error;
    auto permissions = std::filesystem::status(keys.KeyFile()).permissions();
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
  }
  KeyFolder other("c");
  EXPECT_FALSE(platform::UnprotectForUser(sealed, opened, error));
  EXPECT_FALSE(error.empty());
}
#endif

}  // namespace
