// The clock that times silences and speaker changes: CLOCK_MONOTONIC, which
// no setting of the time of day moves.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace sentrik::terminal {

inline int64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

using MonotonicClock = std::function<int64_t()>;  // nanoseconds

}  // namespace sentrik::terminal
