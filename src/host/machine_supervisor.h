// The parent of --machine's lock runs. It holds no secret and draws nothing:
// it runs the lock in a child again and again, on the console the guard
// holds, until a run ends with the right password. A run that crashes, is
// killed or ends on a fault is started again after a short pause; after the
// alarm a fresh run starts at once; once a run has locked the console, even a
// refusal only starts it again, since ending would give the machine back.
// Signals that would end the parent (SIGTERM, SIGUSR1, ...) are passed to the
// running child, which gives its console back, and the parent ends with
// 128 + N. Hang-ups and broken pipes do not end it: the caller's terminal
// going away (a remote login cut off) must not unlock the machine.
#pragma once

#include <functional>

#include "terminal/result.h"

namespace sentrik::host {

struct LockRuns {
  // In the parent, once, before the first run and after the parent's
  // signals are taken, so that none can end it half-way: takes the machine;
  // a failure is a refusal.
  std::function<Result<void>()> take;
  // One lock run, called in each child: it writes a byte to `locked_fd` once
  // it has taken its screen, and returns its exit status.
  std::function<int(int locked_fd)> run;
  // In the parent before each run: the machine is still held as taken.
  std::function<Result<void>()> before_each;
  // In the parent, once: the first run has taken its screen.
  std::function<void()> locked;
};

// The status to end with: 0 after a run's 0; a refusal's 2 when no run had
// locked the console yet; 128 + N after the ending signal N. An exception in
// the parent ends the process as a crash would, the machine left locked:
// unwinding would give it back.
int supervise_lock_runs(const LockRuns& runs) noexcept;

}  // namespace sentrik::host
