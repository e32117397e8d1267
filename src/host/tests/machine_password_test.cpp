#include "host/machine_password.h"

#include <gtest/gtest.h>

namespace sentrik::host {
namespace {

// Whose account opens the machine: logind's word first; without it, the
// console's owner, but root owns a console that nobody is logged in at.
TEST(MachinePassword, TheUserAtTheConsole) {
  struct Case {
    const char* name;
    ConsoleUsers users;
    std::optional<uid_t> user;
  };
  const Case cases[] = {
      {"logind's session", {1000, 1000}, 1000},
      {"logind's session over the console's owner", {1001, 1000}, 1001},
      {"root logged in, as logind says", {0, 0}, 0},
      {"no logind: the console's owner", {std::nullopt, 1000}, 1000},
      {"no logind, a console of root's: nobody", {std::nullopt, 0}, std::nullopt},
      {"nothing known: nobody", {std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(user_at_console(c.users), c.user) << c.name;
}

}  // namespace
}  // namespace sentrik::host
