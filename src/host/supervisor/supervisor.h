// The one supervisor of --until-match and --machine: a small parent that
// holds no password and draws nothing runs the lock in a child again and
// again, until a run ends with the right password. What follows each run is
// the table of supervisor_rules.h; the two modes differ only in what they
// configure here and in their signals (supervisor_signals.h). A signal that
// ends the supervisor is passed to the running child, which ends; the
// supervisor then gives the terminal back and ends with 128 + N, never 0.
#pragma once

#include <functional>
#include <string>

#include "host/program/supervisor_link.h"
#include "host/supervisor/supervisor_signals.h"
#include "posix/result.h"

namespace sentrik::host {

// What is guarded is given when one is made; each callback is set by its
// name, and one left empty does nothing, but for `run`, which must be set.
struct Supervision {
  explicit Supervision(Guarding what) : guarding(what) {}

  Guarding guarding;
  // Once, with the signals taken and before the first run: the checks and
  // the settings, the trial of the check, the machine taken. A failure is a
  // refusal.
  std::function<Result<void>()> take;
  // One lock run, in each child; its exit status is the run's end.
  std::function<int(const SupervisorLink&)> run;
  // Before each run (none: nothing): the machine still held as taken.
  std::function<Result<void>()> before_each;
  // Once, when the first run says it takes the terminal.
  std::function<void()> shown;
  // After a run that gave nothing back, or none could start, once a lock
  // was shown: the terminal or console put in the held state.
  std::function<void()> hold;
  // At the end after a lock was shown, but for a run's right password
  // (that run gave the terminal back itself): the terminal as found.
  std::function<void()> give_back;
  // Then, the signal that ended it and its sender ("SIGTERM from pid 1
  // (systemd)"), for the record of a lock ended without the password.
  std::function<void(const std::string&)> given_back_by;
};

// Returns the status to end with. Guarding a terminal (standard input), its
// hang-up ends the supervisor with 128 + SIGHUP, and a refusal's message
// stays on it until a key is pressed. An exception in the supervisor ends
// the process as a crash would, the machine left locked: unwinding would
// give it back.
int supervise(const Supervision& how) noexcept;

}  // namespace sentrik::host
