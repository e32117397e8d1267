// A command run by the program: its end as it was, or killed once it has
// run too long; no input, and signals as a fresh program has them whatever
// the program blocks.
#include "host/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace sentrik::host {
namespace {

using namespace std::chrono_literals;

TEST(RunCommand, EndsAsTheCommandEndsOrKilledAfterItsTime) {
  sigset_t blocked, found;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &found), 0);
  const struct {
    const char* what;
    std::vector<std::string> command;
    RunEnd end;
  } cases[] = {
      {"its status", {"sh", "-c", "exit 3"}, {RunEnd::Kind::kExited, 3}},
      {"no input", {"sh", "-c", "read line; exit $?"}, {RunEnd::Kind::kExited, 1}},
      {"no signal blocked", {"sh", "-c", "grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status"},
       {RunEnd::Kind::kExited, 0}},
      {"too long", {"sleep", "100"}, {RunEnd::Kind::kKilled, SIGKILL}},
  };
  for (const auto& c : cases) {
    const Result<RunEnd> end = run_command(c.command, CommandOutput::kNowhere, 500ms);
    ASSERT_TRUE(end) << c.what << ": " << end.why();
    EXPECT_EQ(end->kind, c.end.kind) << c.what;
    EXPECT_EQ(end->number, c.end.number) << c.what;
  }
  pthread_sigmask(SIG_SETMASK, &found, nullptr);
  const Result<RunEnd> missing = run_command({"sentrik-no-such-command"}, CommandOutput::kNowhere, 500ms);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.why(), "could not run sentrik-no-such-command: No such file or directory");
}

}  // namespace
}  // namespace sentrik::host
