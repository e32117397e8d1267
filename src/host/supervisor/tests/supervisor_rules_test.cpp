// The supervisor's table: every way a run can end, before and after a lock
// was shown. Only the right password ends it once a lock was shown; before,
// a refusal (or no process to run the lock in) ends it with the refusal.
#include "host/supervisor/supervisor_rules.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>

#include "host/process/refusal.h"

namespace sentrik::host {

std::ostream& operator<<(std::ostream& out, const Decision& decision) {
  const char* names[] = {"end", "again at once", "again after a pause", "hold"};
  out << names[static_cast<int>(decision.next)];
  if (decision.next == Decision::Next::kEnd) out << " with " << decision.status;
  return out;
}

namespace {

using Kind = RunEnd::Kind;
using Next = Decision::Next;

TEST(SupervisorRules, OnlyThePasswordEndsASupervisorThatShowedALock) {
  const Decision end_with_success{Next::kEnd, kExitSuccess};
  const Decision end_refused{Next::kEnd, kExitRefused};
  const Decision at_once{Next::kAgainAtOnce};
  const Decision after_pause{Next::kAgainAfterPause};
  const Decision hold{Next::kHold};
  const struct {
    const char* how;
    RunEnd end;
    Decision before_shown;
    Decision after_shown;
  } rows[] = {
      {"the right password", {Kind::kExited, kExitSuccess}, end_with_success, end_with_success},
      {"the alarm", {Kind::kExited, kExitAlarm}, at_once, at_once},
      {"a refusal", {Kind::kExited, kExitRefused}, end_refused, hold},
      {"a fault", {Kind::kExited, kExitFault}, after_pause, after_pause},
      {"SIGTERM caught", {Kind::kExited, kExitSignalBase + SIGTERM}, after_pause, after_pause},
      {"the terminal hung up", {Kind::kExited, kExitSignalBase + SIGHUP}, after_pause, after_pause},
      {"a status no run gives", {Kind::kExited, 77}, after_pause, after_pause},
      {"killed by SIGKILL", {Kind::kKilled, SIGKILL}, after_pause, hold},
      {"killed by SIGSEGV", {Kind::kKilled, SIGSEGV}, after_pause, hold},
      {"gone unseen", {Kind::kKilled, 0}, after_pause, hold},
      {"no process to run it in", {Kind::kNotStarted}, end_refused, hold},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    EXPECT_EQ(after_run(row.end, false), row.before_shown);
    EXPECT_EQ(after_run(row.end, true), row.after_shown);
  }
}

}  // namespace
}  // namespace sentrik::host
