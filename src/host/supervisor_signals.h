// The signals of the --until-match parent. Ctrl+C, Ctrl+\ and Ctrl+Z between
// two lock runs (the terminal is in its own modes then) are ignored; every
// signal that would end the parent, and a child's end, is held blocked and
// taken in turn by the parent's loop, so that nothing happens between a
// check and a wait.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

#include "host/signal_dispositions.h"
#include "terminal/result.h"

namespace sentrik::host {

class SupervisorSignals {
 public:
  SupervisorSignals() = default;
  ~SupervisorSignals();  // the mask and the dispositions found, back
  SupervisorSignals(const SupervisorSignals&) = delete;
  SupervisorSignals& operator=(const SupervisorSignals&) = delete;

  Result<void> take();
  // In a child just forked: the held signals unblocked, so that the lock run
  // catches its own. Ctrl+C and the others stay ignored, as they are in the
  // lock, until it catches the rest.
  void unblock_in_child() const;

  // What the parent waited for: a child's end, or an ending signal.
  struct Event {
    std::optional<int> ending_signal;
  };
  // The next ending signal, or a child's end (nullopt ending_signal); with a
  // timeout, nullopt once it has passed with neither.
  std::optional<Event> next(std::optional<std::chrono::milliseconds> timeout);

 private:
  sigset_t waited_{};
  sigset_t found_mask_{};
  bool mask_taken_ = false;
  SignalDispositions found_;
};

}  // namespace sentrik::host
