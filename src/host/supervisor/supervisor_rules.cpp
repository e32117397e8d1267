#include "host/supervisor/supervisor_rules.h"

#include "host/process/refusal.h"

namespace sentrik::host {

namespace {

// The rows of the table.
enum Ending { kRightPassword, kAlarm, kRefusal, kOtherStatus, kKilled, kNotStarted, kEndings };

Ending ending_of(RunEnd end) {
  switch (end.kind) {
    case RunEnd::Kind::kKilled: return kKilled;
    case RunEnd::Kind::kNotStarted: return kNotStarted;
    case RunEnd::Kind::kExited: break;
  }
  switch (end.number) {
    case kExitSuccess: return kRightPassword;
    case kExitAlarm: return kAlarm;
    case kExitRefused: return kRefusal;
    default: return kOtherStatus;  // a fault (3), a signal the run caught (128 + N), the unknown
  }
}

using Next = Decision::Next;
constexpr Decision kEndWith(int status) { return {Next::kEnd, status}; }
constexpr Decision kAtOnce{Next::kAgainAtOnce};
constexpr Decision kAfterPause{Next::kAgainAfterPause};
constexpr Decision kHold{Next::kHold};

// Columns: no lock shown yet, a lock shown. Before one is shown the terminal
// is as it was found (a run tells before it takes it), so nothing needs
// holding; a refusal, or no process to run the lock in, would only repeat.
// A run that refuses once a lock was shown may have told before it could
// take the terminal: it is held.
constexpr Decision kTable[kEndings][2] = {
    /* kRightPassword */ {kEndWith(kExitSuccess), kEndWith(kExitSuccess)},
    /* kAlarm         */ {kAtOnce, kAtOnce},
    /* kRefusal       */ {kEndWith(kExitRefused), kHold},
    /* kOtherStatus   */ {kAfterPause, kAfterPause},
    /* kKilled        */ {kAfterPause, kHold},
    /* kNotStarted    */ {kEndWith(kExitRefused), kHold},
};

}  // namespace

Decision after_run(RunEnd end, bool shown) { return kTable[ending_of(end)][shown ? 1 : 0]; }

}  // namespace sentrik::host
