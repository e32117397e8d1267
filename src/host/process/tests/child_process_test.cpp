// A command run by the program: its end as it was, or killed once it has
// run too long; no input, and signals as a fresh program has them whatever
// the program blocks.
#include "host/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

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

// The end of a child: the signal given, then SIGKILL once the grace has
// passed; a signal the wait brings is passed on.
TEST(ChildEnd, TheSignalThenAKillAfterTheGrace) {
  // Ignored from the fork on (a disposition the child inherits), so that
  // the signal cannot come before the child has set it.
  const auto start_ignoring = [](int ignored) {
    const auto found = signal(ignored, SIG_IGN);
    Result<ChildProcess> child = ChildProcess::start([] {
      for (;;) pause();
      return 0;
    });
    signal(ignored, found);
    return child;
  };
  const auto waits_until = [](ChildProcess& child) {
    return [&child](std::chrono::steady_clock::time_point deadline) {
      while (std::chrono::steady_clock::now() < deadline) {
        if (child.ended()) return ChildProcess::Waited{};
        std::this_thread::sleep_for(5ms);
      }
      return ChildProcess::Waited{true, 0};
    };
  };
  {
    Result<ChildProcess> child = start_ignoring(SIGUSR1);
    ASSERT_TRUE(child) << child.why();
    const RunEnd end = child->end_within(SIGTERM, 10s, waits_until(*child));
    EXPECT_EQ(end.kind, RunEnd::Kind::kKilled);
    EXPECT_EQ(end.number, SIGTERM) << "the signal given ends a child that takes it";
  }
  {
    Result<ChildProcess> child = start_ignoring(SIGTERM);
    ASSERT_TRUE(child) << child.why();
    const RunEnd end = child->end_within(SIGTERM, 200ms, waits_until(*child));
    EXPECT_EQ(end.kind, RunEnd::Kind::kKilled);
    EXPECT_EQ(end.number, SIGKILL) << "a child that ignores it is killed after the grace";
  }
  {
    Result<ChildProcess> child = start_ignoring(SIGTERM);
    ASSERT_TRUE(child) << child.why();
    bool passed = false;
    const RunEnd end = child->end_within(SIGTERM, 10s, [&](std::chrono::steady_clock::time_point) {
      if (child->ended()) return ChildProcess::Waited{};
      std::this_thread::sleep_for(5ms);
      if (passed) return ChildProcess::Waited{};
      passed = true;
      return ChildProcess::Waited{false, SIGHUP};
    });
    EXPECT_EQ(end.kind, RunEnd::Kind::kKilled);
    EXPECT_EQ(end.number, SIGHUP) << "a signal the wait brings is passed on";
  }
}

}  // namespace
}  // namespace sentrik::host
