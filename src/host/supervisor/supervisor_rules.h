// The supervisor's decisions as one table: how a lock run ended, and whether
// a lock was shown yet, say what comes next. Before any lock is shown a
// refusal ends the supervisor with its status, having changed nothing; once
// one was shown, only the right password ends it. Nothing here runs or
// waits for a process.
#pragma once

#include "host/process/run_end.h"

namespace sentrik::host {

struct Decision {
  enum class Next {
    kEnd,              // the supervisor ends with `status`
    kAgainAtOnce,      // a fresh run now
    kAgainAfterPause,  // a fresh run after a pause; the run left the terminal held
    // The run gave nothing back, or there was none: the supervisor puts the
    // terminal (or console) in the held state itself, then as kAgainAfterPause.
    kHold,
  };
  Next next;
  int status = 0;  // with kEnd
};

inline bool operator==(const Decision& a, const Decision& b) { return a.next == b.next && a.status == b.status; }

// `shown`: this run or an earlier one said it took the terminal.
Decision after_run(RunEnd end, bool shown);

}  // namespace sentrik::host
