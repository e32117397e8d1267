// A program run on a pseudo-terminal of its own, 80 x 25, with every byte it
// writes timed as it arrives; one thread, so that the timing is the bytes'.
// For the benchmarks, which run other lockers too.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/process/child_process.h"

namespace sentrik::host::testing {

class TimedRun {
 public:
  explicit TimedRun(const std::vector<std::string>& command);
  ~TimedRun();
  TimedRun(const TimedRun&) = delete;
  TimedRun& operator=(const TimedRun&) = delete;

  pid_t pid() const { return child_ ? child_->pid() : -1; }
  int64_t started_ns() const { return started_ns_; }
  void type(std::string_view keys);

  struct Burst {
    std::string bytes;
    int64_t first_ns = 0;  // when the first of them came; 0 if none came
    int64_t last_ns = 0;
    std::vector<std::pair<size_t, int64_t>> arrivals;  // where each read ended, and when
    // When the bytes that complete the first `text` came; 0 if it never did.
    int64_t time_of(std::string_view text) const;
  };
  // What comes from now until the program has written nothing for
  // `quiet_ms` after its first byte, waiting at most `first_within_ms` for
  // that first byte.
  Burst read_burst(int quiet_ms, int first_within_ms = 5000);
  // What comes until `marker` has come and the program has been quiet for
  // `quiet_ms`, waiting at most `within_ms` for the marker.
  Burst read_until(std::string_view marker, int quiet_ms, int within_ms);
  // What comes in the next `ms` milliseconds.
  Burst read_for(int ms);
  // What comes until the program ends; `ended_ns` is when its end was seen.
  Burst read_to_exit(int64_t& ended_ns, int& status);

 private:
  ssize_t read_some(Burst& burst, int timeout_ms);

  int pty_ = -1;
  std::optional<ChildProcess> child_;  // none when it could not be started
  int64_t started_ns_ = 0;
};

}  // namespace sentrik::host::testing
