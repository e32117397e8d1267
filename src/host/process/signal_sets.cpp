/*
 * Builds the list of catchable signals that end a process on the first call; every later call
 * returns the same vector.
 */
#include "host/process/signal_sets.h"

namespace sentrik::host {

const std::vector<int>& ending_signals() {
  static const std::vector<int> kEnding = [] {
    std::vector<int> numbers = {SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE,
                                SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPWR,
                                SIGSTKFLT};
    // SIGRTMIN is known only at run time.
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) numbers.push_back(n);
    return numbers;
  }();
  return kEnding;
}

}  // namespace sentrik::host
