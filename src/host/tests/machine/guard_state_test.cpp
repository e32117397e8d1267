// The guard's state file as text: what --release reads is what the guard
// wrote, and a file that is not that is refused, naming the line.
#include "host/machine/guard_state.h"

#include <gtest/gtest.h>

namespace sentrik::host {
namespace {

// The text is checked as well as the round trip, since the file's form is what a later --release
// has to read: one entry a line, name, one space, value, and a newline after the last one too. The
// entry for switching has a name and no value.
TEST(GuardState, WhatAGuardTookReadsBackInItsOrder) {
  const std::vector<Taken> taken = {
      {Taken::kLockConsole, 3}, {Taken::kConsoleInFront, 2}, {Taken::kSwitching},
      {Taken::kSysRq, 438},     {Taken::kLogLevel, 4},
  };
  const std::string text = state_text(taken);
  EXPECT_EQ(text, "lock-console 3\nconsole-in-front 2\nswitching-forbidden\nsysrq 438\nconsole-log-level 4\n");
  const Result<std::vector<Taken>> read = parse_state(text);
  ASSERT_TRUE(read) << read.why();
  EXPECT_EQ(*read, taken);

  // A guard that took nothing is no damage: its text reads back as an empty list, not as a
  // refusal.
  const Result<std::vector<Taken>> nothing = parse_state(state_text({}));
  ASSERT_TRUE(nothing) << nothing.why();
  EXPECT_TRUE(nothing->empty());
}

// The newline at the end of a line proves that it was written whole. Without that rule "sysrq 438"
// cut to "sysrq 43" would still read as a number, and the wrong setting would be given back.
TEST(GuardState, ADamagedFileIsRefusedAtItsLine) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"lock-console 3", "line 1 is cut short"},
      {"lock-console 3\nsysrq\n", "line 2 has no value"},
      {"sysrq one\n", "line 1 has a value that is not a number"},
      {"sysrq 1 2\n", "line 1 has a value that is not a number"},
      {"sysrq \n", "line 1 has a value that is not a number"},
      {"sysrq 99999999999\n", "line 1 has a value that is not a number"},
      {"switching-forbidden yes\n", "line 1 has a value it cannot have"},
      {"lock-console 3\n\n", "line 2 names nothing a guard takes"},
      {"colour 7\n", "line 1 names nothing a guard takes"},
  };
  for (const auto& c : cases) {
    // Lines count from 1, and the first bad one refuses the whole file, even when the line before
    // it was good.
    const Result<std::vector<Taken>> read = parse_state(c.text);
    EXPECT_FALSE(read) << c.text;
    EXPECT_NE(read.why().find(std::string("/run/sentrik-machine.state is damaged: ") + c.why), std::string::npos)
        << read.why();
  }
}

}  // namespace
}  // namespace sentrik::host
