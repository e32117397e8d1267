// The guard's state file as text: what --release reads is what the guard
// wrote, and a file that is not that is refused, naming the line; what is
// no regular file is refused before anything is read.
#include "host/machine/guard_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace sentrik::host {
namespace {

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

  // The ends of each range are a guard's.
  const std::vector<Taken> ends = {
      {Taken::kLockConsole, 63}, {Taken::kConsoleInFront, 1}, {Taken::kSysRq, 0},
      {Taken::kSysRq, 511},      {Taken::kLogLevel, 0},       {Taken::kLogLevel, 15},
  };
  const Result<std::vector<Taken>> at_ends = parse_state(state_text(ends));
  ASSERT_TRUE(at_ends) << at_ends.why();
  EXPECT_EQ(*at_ends, ends);

  const Result<std::vector<Taken>> nothing = parse_state(state_text({}));
  ASSERT_TRUE(nothing) << nothing.why();
  EXPECT_TRUE(nothing->empty());
}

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
      // Values the kernel would not take, or would take to a bad end: -5
      // written back turns on nearly every SysRq function.
      {"sysrq -5\n", "line 1 has sysrq -5, which the kernel does not take (0 to 511)"},
      {"sysrq 512\n", "line 1 has sysrq 512, which the kernel does not take (0 to 511)"},
      {"console-log-level 16\n", "line 1 has console-log-level 16, which the kernel does not take (0 to 15)"},
      {"console-log-level -1\n", "line 1 has console-log-level -1, which the kernel does not take (0 to 15)"},
      {"lock-console 0\n", "line 1 has lock-console 0, which the kernel does not take (1 to 63)"},
      {"switching-forbidden\nconsole-in-front 64\n",
       "line 2 has console-in-front 64, which the kernel does not take (1 to 63)"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<Taken>> read = parse_state(c.text);
    EXPECT_FALSE(read) << c.text;
    EXPECT_NE(read.why().find(std::string("/run/sentrik-machine.state is damaged: ") + c.why), std::string::npos)
        << read.why();
  }
}

class GuardStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sentrik-state-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ + "/sentrik-machine.state";
  }
  void TearDown() override { (void)!std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void write_state(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
  }

  std::string dir_, path_;
};

// A FIFO left where the file goes (after a killed guard) is refused at once:
// with no writer, a plain open would wait for ever.
TEST_F(GuardStateFile, OnlyARegularFileOfAFewLinesIsRead) {
  const std::string what = "the guard's state file " + path_;
  const auto refused = [&](const std::string& why) {
    const Result<std::optional<std::vector<Taken>>> state = load_state(path_.c_str());
    EXPECT_FALSE(state);
    EXPECT_EQ(state.why(), why);
  };
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  refused(what + " is a FIFO (named pipe), not a regular file");
  ASSERT_EQ(unlink(path_.c_str()), 0);
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  refused(what + " is a folder, not a regular file");
  ASSERT_EQ(rmdir(path_.c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", path_.c_str()), 0);
  refused(what + " is a symbolic link, which is refused");
  ASSERT_EQ(unlink(path_.c_str()), 0);
  write_state(std::string(5000, '\n'));
  refused(what + " is too large (5000 bytes; at most 4096)");

  write_state("sysrq 438\n");
  const Result<std::optional<std::vector<Taken>>> state = load_state(path_.c_str());
  ASSERT_TRUE(state) << state.why();
  ASSERT_TRUE(state->has_value());
  EXPECT_EQ(**state, (std::vector<Taken>{{Taken::kSysRq, 438}}));
  ASSERT_EQ(unlink(path_.c_str()), 0);
  const Result<std::optional<std::vector<Taken>>> none = load_state(path_.c_str());
  ASSERT_TRUE(none) << none.why();
  EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace sentrik::host
