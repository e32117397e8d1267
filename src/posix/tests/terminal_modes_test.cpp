#include "posix/terminal_modes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "posix/unique_fd.h"

namespace sentrik {
namespace {

// A pseudo-terminal: what a user types goes in at `user`, the program reads
// and sets modes at `program`; what the terminal shows comes out at `user`.
struct Pty {
  Pty() : user(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    EXPECT_TRUE(user && grantpt(user.get()) == 0 && unlockpt(user.get()) == 0);
    program.reset(::open(ptsname(user.get()), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    EXPECT_TRUE(program);
  }
  void type(const std::string& keys) const { ASSERT_EQ(write(user.get(), keys.data(), keys.size()), ssize_t(keys.size())); }
  // What is there to read at `fd` within a moment.
  static std::string waiting(int fd) {
    std::string got;
    pollfd ready{fd, POLLIN, 0};
    char chunk[64];
    while (poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN)) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      got.append(chunk, size_t(n));
    }
    return got;
  }
  termios now() const {
    termios modes{};
    EXPECT_EQ(tcgetattr(program.get(), &modes), 0);
    return modes;
  }
  UniqueFd user;
  UniqueFd program;
};

bool same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::string(reinterpret_cast<const char*>(a.c_cc), NCCS) ==
             std::string(reinterpret_cast<const char*>(b.c_cc), NCCS);
}

// A pseudo-terminal and its modes as found.
class TerminalModesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(modes) << modes.why(); }

  const Pty pty;
  const termios before = pty.now();
  const Result<TerminalModes> modes = TerminalModes::read(pty.program.get());
};

TEST_F(TerminalModesTest, HeldKeysComeAsTypedUnechoedAndTheModesGoBackAsFound) {
  pty.type("typed before");
  ASSERT_TRUE(modes->hold(TypedAhead::kKept));
  pty.type("\r\x03\x1a\x11");
  EXPECT_EQ(Pty::waiting(pty.program.get()), "typed before\r\x03\x1a\x11");  // no line, no signal, no flow control
  EXPECT_EQ(Pty::waiting(pty.user.get()), "");                                  // nothing echoed
  EXPECT_EQ(pty.now().c_oflag, before.c_oflag);
  ASSERT_TRUE(modes->give_back(TypedAhead::kKept));
  EXPECT_TRUE(same(pty.now(), before));
}

TEST_F(TerminalModesTest, AHiddenEntryEchoesOnlyItsNewlineAndDropsWhatWasTypedBefore) {
  pty.type("too early\n");
  (void)Pty::waiting(pty.user.get());  // its echo, under the modes as found
  EXPECT_TRUE(modes->echoing());
  ASSERT_TRUE(modes->hide_echo(TypedAhead::kDropped));
  EXPECT_FALSE(modes->echoing());
  pty.type("secret\n");
  EXPECT_EQ(Pty::waiting(pty.program.get()), "secret\n");
  EXPECT_EQ(Pty::waiting(pty.user.get()), "\r\n");
  ASSERT_TRUE(modes->give_back(TypedAhead::kDropped));
  EXPECT_TRUE(same(pty.now(), before));
}

TEST_F(TerminalModesTest, ModesFoundEarlierAreTheOnesGivenBack) {
  ASSERT_TRUE(modes->hold(TypedAhead::kKept));
  const Result<TerminalModes> held = TerminalModes::read(pty.program.get());
  ASSERT_TRUE(held) << held.why();
  EXPECT_FALSE(same(held->found(), before));  // a run under a supervisor finds them held
  const TerminalModes earlier(pty.program.get(), before);
  ASSERT_TRUE(earlier.give_back(TypedAhead::kKept));
  EXPECT_TRUE(same(pty.now(), before));
}

TEST(TerminalModes, NoTerminalNoModes) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const UniqueFd reader(ends[0]), writer(ends[1]);
  const Result<TerminalModes> modes = TerminalModes::read(reader.get());
  ASSERT_FALSE(modes);
  EXPECT_EQ(modes.why(), "could not read the terminal's modes: Inappropriate ioctl for device");
  const TerminalModes given(reader.get(), termios{});
  EXPECT_FALSE(given.give_back(TypedAhead::kKept));
}

}  // namespace
}  // namespace sentrik
