/*
 * Runs a command on a pseudo-terminal and collects its output in bursts, each read stamped with
 * the monotonic clock. The public readers all go through read_some and differ in when they stop.
 * Nothing is read between their calls, so bytes that waited get the time of the read that fetched
 * them.
 */
#include "host/tests/timed_run.h"

#include <poll.h>
#include <unistd.h>

#include <utility>

#include "host/tests/terminal_child.h"
#include "terminal/sound/monotonic_clock.h"

namespace sentrik::host::testing {

namespace {
constexpr auto now_ns = terminal::monotonic_ns;
}  // namespace

TimedRun::TimedRun(const std::vector<std::string>& command) {
  // Taken before the start, so that times measured from it include setting up the terminal and the
  // child.
  started_ns_ = now_ns();
  TerminalChild started = start_on_terminal(command);
  pty_ = started.pty;
  child_ = std::move(started.process);
}

TimedRun::~TimedRun() {
  if (child_) child_->kill_now();
  if (pty_ >= 0) close(pty_);
}

void TimedRun::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(pty_, keys.data(), keys.size());
    if (n <= 0) return;
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

// The count of bytes read: 0 when none came in time, -1 once the terminal's
// other side is closed.
ssize_t TimedRun::read_some(Burst& burst, int timeout_ms) {
  pollfd in{pty_, POLLIN, 0};
  // poll skips a negative descriptor, so after a failed start this waits out the timeout and
  // returns 0.
  if (poll(&in, 1, timeout_ms) <= 0) return 0;
  char buffer[4096];
  const ssize_t n = read(pty_, buffer, sizeof buffer);
  if (n <= 0) return -1;
  const int64_t at = now_ns();
  if (burst.first_ns == 0) burst.first_ns = at;
  burst.last_ns = at;
  burst.bytes.append(buffer, static_cast<size_t>(n));
  burst.arrivals.emplace_back(burst.bytes.size(), at);
  return n;
}

int64_t TimedRun::Burst::time_of(std::string_view text) const {
  const size_t at = bytes.find(text);
  if (at == std::string::npos) return 0;
  // With reads ending at 100 and 180, a 10-byte text found at 95 needs 105 bytes and gets the
  // second read's time.
  for (const auto& [end, when] : arrivals)
    if (end >= at + text.size()) return when;
  return 0;
}

TimedRun::Burst TimedRun::read_burst(int quiet_ms, int first_within_ms) {
  Burst burst;
  const int64_t give_up = now_ns() + int64_t{first_within_ms} * 1'000'000;
  while (burst.first_ns == 0 && now_ns() < give_up) {
    if (read_some(burst, 10) < 0) return burst;
  }
  // Each read moves last_ns and so restarts the quiet period; if no first byte came, the loop is
  // skipped.
  while (burst.first_ns != 0 && now_ns() - burst.last_ns < int64_t{quiet_ms} * 1'000'000) {
    if (read_some(burst, 1) < 0) return burst;
  }
  return burst;
}

TimedRun::Burst TimedRun::read_until(std::string_view marker, int quiet_ms, int within_ms) {
  Burst burst;
  const int64_t give_up = now_ns() + int64_t{within_ms} * 1'000'000;
  while (burst.bytes.find(marker) == std::string::npos && now_ns() < give_up) {
    if (read_some(burst, 10) < 0) return burst;
  }
  // Also reached when the marker did not come in time: a caller learns that from the bytes alone.
  while (now_ns() - burst.last_ns < int64_t{quiet_ms} * 1'000'000) {
    if (read_some(burst, 1) < 0) return burst;
  }
  return burst;
}

TimedRun::Burst TimedRun::read_for(int ms) {
  Burst burst;
  const int64_t until = now_ns() + int64_t{ms} * 1'000'000;
  while (now_ns() < until) {
    if (read_some(burst, 1) < 0) break;
  }
  return burst;
}

TimedRun::Burst TimedRun::read_to_exit(int64_t& ended_ns, int& status) {
  Burst burst;
  for (;;) {
    if (read_some(burst, 1) < 0) break;
    // Without a child nothing would end this loop; ended_ns and status stay as the caller set
    // them.
    if (!child_) return burst;
    if (const std::optional<RunEnd> end = child_->ended()) {
      ended_ns = now_ns();
      status = exit_status(*end);
      // Output may still be waiting after the end was seen; the end's time is taken first, so
      // draining does not delay it.
      while (read_some(burst, 0) > 0) {
      }
      return burst;
    }
  }
  if (!child_) return burst;
  // The terminal can close before the process has ended.
  const RunEnd end = child_->wait();
  ended_ns = now_ns();
  status = exit_status(end);
  return burst;
}

}  // namespace sentrik::host::testing
