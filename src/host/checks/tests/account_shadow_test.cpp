// The shadow entry's word on an account's password, read from a file of
// the test's own: a locked or empty one is a refusal that says how to set
// one; any other, an account not in the file or a file that cannot be read
// leaves the verdict to PAM's trial.
#include "host/checks/account_shadow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::host {
namespace {

const std::string kHash = "$y$j9T$Sp9HXyJ0Cw5tBycfv1Zk6.$mK3sNGMk5kCcLYeLB4Y3Uz/OBA2GgpbyBHbuRCkk0i8";

TEST(AccountShadow, ALockedOrEmptyPasswordIsARefusalAndAnyOtherIsNot) {
  const std::string dir = terminal::testing::make_temp_dir("sentrik-shadow");
  ASSERT_FALSE(dir.empty());
  const std::string shadow = dir + "/shadow";
  std::ofstream(shadow) << "root:*:19500:0:99999:7:::\n"
                        << "anna:" << kHash << ":19500:0:99999:7:::\n"
                        << "ann:!" << kHash << ":19500:0:99999:7:::\n"
                        << "bo:!:19500::::::\n"
                        << "cy::19500:0:99999:7:::\n"
                        << "long:$6$" << std::string(3000, 'a') << ":19500:0:99999:7:::\n"
                        << "locklong:!$6$" << std::string(3000, 'a') << ":19500:0:99999:7:::\n"
                        << "dee:" << kHash << ":19500:0:99999:7:::\n";
  const struct {
    const char* user;
    const char* refusal;  // nullptr: none
  } cases[] = {
      {"root", "the password of the account root is locked (its shadow entry starts with '*'), so no password "
               "could open the lock; set one with: passwd root"},
      {"ann", "the password of the account ann is locked (its shadow entry starts with '!'), so no password "
              "could open the lock; set one with: passwd ann"},
      {"bo", "is locked (its shadow entry starts with '!')"},
      {"cy", "the account cy has no password (its shadow entry is empty), and the lock never opens with an "
             "empty entry; set one with: passwd cy"},
      {"locklong", "the password of the account locklong is locked"},
      {"anna", nullptr},
      {"long", nullptr},
      {"dee", nullptr},
      {"an", nullptr},      // not in the file
      {"nobody", nullptr},  // not in the file
  };
  for (const auto& c : cases) {
    const Result<void> verdict = shadow_can_open(c.user, shadow.c_str());
    if (c.refusal == nullptr) {
      EXPECT_TRUE(verdict) << c.user << ": " << verdict.why();
    } else {
      ASSERT_FALSE(verdict) << c.user;
      EXPECT_NE(verdict.why().find(c.refusal), std::string::npos) << verdict.why();
    }
  }
  EXPECT_TRUE(shadow_can_open("root", (dir + "/none").c_str())) << "a file that cannot be read knows nothing";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sentrik::host
