/*
 * Blocks the signals that matter to the supervisor and hands them out one at a time, merged in a
 * single poll with a readable descriptor, a terminal's hang-up and a deadline. take() comes before
 * next(): it records the mask and dispositions it replaces and opens the descriptor that next()
 * reads. The destructor gives all of it back, also after a take() that failed halfway.
 */
#include "host/supervisor/supervisor_signals.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/process/signal_sets.h"
#include "host/process/signals.h"

namespace sentrik::host {

namespace {

using std::chrono::milliseconds;

// How long to wait before looking again when poll itself fails.
constexpr milliseconds kLookAgain{100};

bool ignored_by_the_machine(int number) {
  for (int ignored : kCallerGoneSignals) {
    if (ignored == number) return true;
  }
  return false;
}

}  // namespace

Result<void> SupervisorSignals::take() {
  for (int number : kKeyboardAndJobSignals) {
    if (Result<void> set = ignored_.set(number, disposition(SIG_IGN)); !set) return set;
  }
  sigset_t waited;
  sigemptyset(&waited);
  for (int number : ending_signals()) {
    if (guarding_ == Guarding::kMachine && ignored_by_the_machine(number)) {
      if (Result<void> set = found_.set(number, disposition(SIG_IGN)); !set) return set;
    } else {
      sigaddset(&waited, number);
    }
  }
  // A SIGCHLD ignored by whatever started sentrik would reap the runs unseen.
  if (Result<void> set = found_.set(SIGCHLD, disposition(SIG_DFL)); !set) return set;
  sigaddset(&waited, SIGCHLD);
  // Blocked before the signalfd exists: a signal arriving in between stays pending and is read
  // from it later.
  if (sigprocmask(SIG_BLOCK, &waited, &found_mask_) != 0) return system_failure("could not hold the signals back");
  mask_taken_ = true;
  fd_.reset(signalfd(-1, &waited, SFD_CLOEXEC));
  if (!fd_) return system_failure("could not watch the signals");
  return {};
}

void SupervisorSignals::in_child() {
  fd_.reset();
  found_.restore();
  // Only a mask that was really saved is put back, and only once, so the destructor may follow an
  // earlier call.
  if (mask_taken_) sigprocmask(SIG_SETMASK, &found_mask_, nullptr);
  mask_taken_ = false;
}

SupervisorSignals::~SupervisorSignals() {
  in_child();
  ignored_.restore();
}

SupervisorSignals::Event SupervisorSignals::next(int readable, int terminal,
                                                 std::optional<Clock::time_point> deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      // Rounded up: with 0.4 ms left, poll waits 1 ms, where rounding down would give 0 and report
      // the time-out early.
      const auto left = std::chrono::ceil<milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return {Event::kTimeOut};
      timeout = static_cast<int>(left);
    }
    // poll reports a hang-up or error even with no events asked for, so the terminal's 0 leaves
    // typed input from waking it.
    pollfd watched[3] = {{fd_.get(), POLLIN, 0}, {readable, POLLIN, 0}, {terminal, 0, 0}};
    const int ready = poll(watched, 3, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      // Nothing to wait with: the run goes on, looked at now and then.
      std::fprintf(stderr, "sentrik: cannot wait for the lock: %s\n", std::strerror(errno));
      std::this_thread::sleep_for(kLookAgain);
      return {Event::kChildEnded};
    }
    if (ready == 0) continue;  // the deadline is checked above
    // When several are ready the hang-up goes first, then the readable descriptor; a signal not
    // yet read stays pending for a later call.
    if (watched[2].revents & (POLLHUP | POLLERR | POLLNVAL)) return {Event::kHangUp};
    if (watched[1].revents != 0) return {Event::kReadable};
    signalfd_siginfo info{};
    if (read(fd_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    if (info.ssi_signo == SIGCHLD) return {Event::kChildEnded};
    // SysRq+E and +I at the console: the kernel's own signals to every process.
    if (guarding_ == Guarding::kMachine && info.ssi_code == SI_KERNEL) continue;
    const bool sent = info.ssi_code == SI_USER || info.ssi_code == SI_QUEUE || info.ssi_code == SI_TKILL;
    return {Event::kEndingSignal, static_cast<int>(info.ssi_signo), sent ? static_cast<pid_t>(info.ssi_pid) : 0};
  }
}

}  // namespace sentrik::host
