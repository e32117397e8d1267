// The words that name a signal and its sender in the record.
#include "host/supervisor/signal_sender.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace sentrik::host {
namespace {

// The backslash is escaped like the control and non-ASCII bytes, so a name that spells out \x0a in
// four characters cannot pass for one that holds a newline: its backslash comes out as \x5c.
TEST(SignalSender, AProcessNameIsMadePrintable) {
  const struct {
    std::string name, printable;
  } rows[] = {
      {"systemd", "systemd"},
      {"two words", "two words"},
      {"new\nline\x1b[2J", "new\\x0aline\\x1b[2J"},
      {"back\\slash", "back\\x5cslash"},
      {"\xc3\xa9t\xc3\xa9", "\\xc3\\xa9t\\xc3\\xa9"},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(printable_name(row.name), row.printable) << row.name;
}

TEST(SignalSender, TheSenderIsNamedByItsPidAndItsName) {
  EXPECT_EQ(signal_and_sender(SIGTERM, 0), "SIGTERM");
  EXPECT_EQ(signal_and_sender(SIGUSR1, 0), "SIGUSR1");
  // PR_GET_NAME fills at most 16 bytes, the ending null included.
  char name[17] = {};
  ASSERT_EQ(prctl(PR_GET_NAME, name), 0);
  EXPECT_EQ(signal_and_sender(SIGTERM, getpid()),
            "SIGTERM from pid " + std::to_string(getpid()) + " (" + printable_name(name) + ")");
  // A sender gone from /proc keeps its number.
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  // _exit skips the exit handlers and stdio buffers copied from the test process.
  if (gone == 0) _exit(0);
  // Until it is reaped, the ended child keeps its /proc entry.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  EXPECT_EQ(signal_and_sender(SIGTERM, gone), "SIGTERM from pid " + std::to_string(gone));
}

}  // namespace
}  // namespace sentrik::host
