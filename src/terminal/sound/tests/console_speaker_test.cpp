// The console speaker is had only on a virtual console, with the right to
// sound it; otherwise the reason says which.
#include "terminal/sound/console_speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sentrik::terminal {
namespace {

TEST(ConsoleSpeaker, APseudoTerminalIsNoVirtualConsole) {
  int leader = -1, follower = -1;
  ASSERT_EQ(openpty(&leader, &follower, nullptr, nullptr, nullptr), 0);
  const auto speaker = ConsoleSpeaker::open(follower);
  EXPECT_FALSE(speaker);
  EXPECT_EQ(speaker.why(),
            "the terminal is not a Linux virtual console (VT_GETSTATE: Inappropriate ioctl for "
            "device)");
  close(follower);
  close(leader);
}

// A virtual console opened by root and then used without root's rights, as
// by a user who does not own it. Needs a virtual console on this machine.
TEST(ConsoleSpeaker, AVirtualConsoleWithoutTheRightIsRefusedWithEperm) {
  const int console = open("/dev/tty0", O_RDWR | O_NOCTTY);
  if (console < 0 || geteuid() != 0) GTEST_SKIP() << "needs root and /dev/tty0";
  int reason_pipe[2];
  ASSERT_EQ(pipe(reason_pipe), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const auto speaker = ConsoleSpeaker::open(console);
    if (write(reason_pipe[1], speaker.why().data(), speaker.why().size()) < 0) _exit(2);
    _exit(speaker ? 1 : 0);
  }
  close(reason_pipe[1]);
  char reason[256] = {};
  ASSERT_GE(read(reason_pipe[0], reason, sizeof reason - 1), 0);
  int status = 0;
  waitpid(child, &status, 0);
  close(reason_pipe[0]);
  close(console);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "opened without the right";
  EXPECT_STREQ(reason,
               "no permission to sound the console speaker (KIOCSOUND: Operation not "
               "permitted); it needs the console's owner or root");
}

}  // namespace
}  // namespace sentrik::terminal
