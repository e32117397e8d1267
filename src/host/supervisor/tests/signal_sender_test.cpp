// The words that name a signal and its sender in the record.
#include "host/supervisor/signal_sender.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>

#include "host/process/child_process.h"
#include "posix/printable.h"

namespace sentrik::host {
namespace {

// A sender chooses its own name: it is made printable in the words, a
// backslash and every byte outside printable ASCII escaped.
TEST(SignalSender, ASendersNameIsMadePrintable) {
  const struct {
    std::string name, printable;
  } rows[] = {
      {"systemd", " (systemd)"},
      {"two words", " (two words)"},
      {"new\nline\x1b[2J", " (new\\x0aline\\x1b[2J)"},
      {"back\\slash", " (back\\\\slash)"},
      {"\xc3\xa9t\xc3\xa9", " (\\xc3\\xa9t\\xc3\\xa9)"},
      {"", ""},
  };
  for (const auto& row : rows) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Result<ChildProcess> sender = ChildProcess::start([&] {
      prctl(PR_SET_NAME, row.name.c_str());
      (void)!write(ready[1], "", 1);
      pause();
      return 0;
    });
    ASSERT_TRUE(sender) << sender.why();
    char named;
    ASSERT_EQ(read(ready[0], &named, 1), 1);
    EXPECT_EQ(signal_and_sender(SIGTERM, sender->pid()),
              "SIGTERM from pid " + std::to_string(sender->pid()) + row.printable)
        << row.name;
    sender->kill_now();
    close(ready[0]);
    close(ready[1]);
  }
}

TEST(SignalSender, TheSenderIsNamedByItsPidAndItsName) {
  EXPECT_EQ(signal_and_sender(SIGTERM, 0), "SIGTERM");
  EXPECT_EQ(signal_and_sender(SIGUSR1, 0), "SIGUSR1");
  char name[17] = {};
  ASSERT_EQ(prctl(PR_GET_NAME, name), 0);
  EXPECT_EQ(signal_and_sender(SIGTERM, getpid()),
            "SIGTERM from pid " + std::to_string(getpid()) + " (" + printable(name) + ")");
  // A sender gone from /proc keeps its number.
  Result<ChildProcess> gone = ChildProcess::start([] { return 0; });
  ASSERT_TRUE(gone) << gone.why();
  ASSERT_EQ(gone->wait().kind, RunEnd::Kind::kExited);
  EXPECT_EQ(signal_and_sender(SIGTERM, gone->pid()), "SIGTERM from pid " + std::to_string(gone->pid()));
}

}  // namespace
}  // namespace sentrik::host
