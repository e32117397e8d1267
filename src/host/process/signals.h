// The signals of a lock run. Every signal that would end the process, and
// SIGWINCH and SIGCONT, is written, one byte each, to a pipe that the
// terminal PC watches while it waits, so that it is handled on the lock's
// thread, where the terminal can be given back first. The keyboard's and
// job control's signals are ignored: none of them may stop or end a lock.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "host/process/signal_dispositions.h"
#include "host/process/signal_sets.h"
#include "posix/result.h"
#include "posix/unique_fd.h"
#include "terminal/terminal_screen.h"

namespace sentrik::host {

class LockSignals {
 public:
  LockSignals() = default;
  ~LockSignals();  // the dispositions found at start back, the pipe closed
  LockSignals(const LockSignals&) = delete;
  LockSignals& operator=(const LockSignals&) = delete;

  // Why not, when the signals could not be caught.
  Result<void> catch_them();
  // Readable when a signal has come.
  int fd() const { return read_end_.get(); }
  // The signals that came since the last call, in order.
  std::vector<int> take();
  // From now on a fault that kills the process (SIGSEGV and its kind) gives
  // `screen` back first, in the hurried way a dying process can.
  Result<void> give_back_on_faults(const terminal::TerminalScreen& screen);

 private:
  UniqueFd read_end_;
  UniqueFd write_end_;
  SignalDispositions found_;
};

}  // namespace sentrik::host
