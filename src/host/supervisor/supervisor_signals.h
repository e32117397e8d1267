// The supervisor's signals, and its one way of waiting. Both modes ignore
// the keyboard's and job control's signals (kKeyboardAndJobSignals).
// Guarding the machine, it also ignores a hang-up and a broken pipe
// (kCallerGoneSignals), so that the caller's terminal going away (a remote
// login cut off) does not unlock the machine, and any signal the kernel
// sends itself (SysRq+E's SIGTERM to every process): the one at the console
// must not end the guard. Every other signal that would end the supervisor,
// and a child's end, is held blocked and read from a signalfd, so that
// nothing comes between a check and a wait.
#pragma once

#include <signal.h>

#include <chrono>
#include <optional>

#include "host/process/signal_dispositions.h"
#include "posix/result.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

// What the supervisor guards: this terminal (--until-match), or the machine
// from its console (--machine).
enum class Guarding { kTerminal, kMachine };

class SupervisorSignals {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SupervisorSignals(Guarding guarding) : guarding_(guarding) {}
  ~SupervisorSignals();  // the mask and the dispositions found, back
  SupervisorSignals(const SupervisorSignals&) = delete;
  SupervisorSignals& operator=(const SupervisorSignals&) = delete;

  Result<void> take();
  // In a child just forked: the mask and dispositions as found, so that the
  // lock run catches its own, but for kKeyboardAndJobSignals, which stay ignored
  // until the run ignores them itself.
  void in_child();

  struct Event {
    enum Kind {
      kTimeOut,
      kChildEnded,
      kEndingSignal,  // signal_number
      kReadable,      // the descriptor given as `readable`: bytes, or its end
      kHangUp,        // the terminal given as `terminal`
    };
    Kind kind;
    int signal_number = 0;
    pid_t sender = 0;  // of the signal, where the kernel names one
  };
  // The next event; a descriptor below 0 is not watched. A terminal is
  // watched for its hang-up only: what is typed stays unread.
  Event next(int readable, int terminal, std::optional<Clock::time_point> deadline);

 private:
  const Guarding guarding_;
  UniqueFd fd_;
  sigset_t found_mask_{};
  bool mask_taken_ = false;
  SignalDispositions ignored_;  // kKeyboardAndJobSignals
  SignalDispositions found_;    // the rest
};

}  // namespace sentrik::host
