#include "host/machine/machine_password.h"

#include <gtest/gtest.h>

#include "host/process/systemd_library.h"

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

// The library that logind is asked through holds every function that the
// list names; loaded, it answers for a seat that does not exist.
TEST(MachinePassword, EveryFunctionOfSystemdsLibraryIsFound) {
  const Result<const SystemdLibrary*> systemd = systemd_library();
  ASSERT_TRUE(systemd) << systemd.why();
  uid_t uid = 0;
  EXPECT_LT((*systemd)->sd_seat_get_active("seat-that-is-not", nullptr, &uid), 0);
}

}  // namespace
}  // namespace sentrik::host
