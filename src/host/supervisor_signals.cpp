/*
 * Keeps the ending signals and SIGCHLD blocked, so that they stay pending until next() takes them
 * one at a time, with no handler run. take() builds the set next() waits on, so it comes first.
 * The mask is put back only if take() got as far as saving it.
 */
#include "host/supervisor_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/signals.h"

namespace sentrik::host {

namespace {

constexpr int kIgnored[] = {SIGINT, SIGQUIT, SIGTSTP};

}  // namespace

Result<void> SupervisorSignals::take() {
  sigemptyset(&waited_);
  for (int number : ending_signals()) sigaddset(&waited_, number);
  sigaddset(&waited_, SIGCHLD);
  for (int number : kIgnored) {
    if (Result<void> set = found_.set(number, disposition(SIG_IGN)); !set) return set;
  }
  // A SIGCHLD ignored by whatever started the parent would reap the
  // children unseen.
  if (Result<void> set = found_.set(SIGCHLD, disposition(SIG_DFL)); !set) return set;
  if (sigprocmask(SIG_BLOCK, &waited_, &found_mask_) != 0) {
    return system_failure("could not hold the signals back");
  }
  mask_taken_ = true;
  return {};
}

void SupervisorSignals::unblock_in_child() const {
  if (mask_taken_) sigprocmask(SIG_SETMASK, &found_mask_, nullptr);
}

SupervisorSignals::~SupervisorSignals() {
  // Before the mask: a signal still pending may be delivered as that goes back, and must meet the
  // disposition found.
  found_.restore();
  if (mask_taken_) sigprocmask(SIG_SETMASK, &found_mask_, nullptr);
}

std::optional<SupervisorSignals::Event> SupervisorSignals::next(
    std::optional<std::chrono::milliseconds> timeout) {
  using std::chrono::duration_cast;
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that a retry after EINTR does not lengthen the wait.
  const Clock::time_point deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  for (;;) {
    siginfo_t info{};
    int number;
    if (timeout) {
      // Past the deadline this is zero, which still takes a signal already pending; a negative
      // wait would be EINVAL, retried for ever.
      const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
      // 1500 ms become 1 s and 500000000 ns, as tv_nsec must stay below a full second.
      const auto seconds = duration_cast<std::chrono::seconds>(left);
      const timespec wait{static_cast<time_t>(seconds.count()),
                          static_cast<long>(duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
      number = sigtimedwait(&waited_, &info, &wait);
    } else {
      number = sigwaitinfo(&waited_, &info);
    }
    if (number < 0 && errno == EAGAIN) return std::nullopt;  // the time has passed
    if (number < 0) continue;                                 // EINTR: a stop and continue
    // Pending SIGCHLDs merge into one, so this may stand for several children.
    if (number == SIGCHLD) return Event{std::nullopt};
    return Event{number};
  }
}

}  // namespace sentrik::host
