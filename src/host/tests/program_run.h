// The program run on a pseudo-terminal of its own, 80 x 25, as a person at a
// terminal would run it: keys typed in, the screen read away so that it never
// blocks, and the moment of its exit taken from the clock.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/process/child_process.h"

namespace sentrik::host::testing {

class ProgramRun {
 public:
  // `environment` entries (NAME=value) are added to this process's own, with
  // TERM=xterm-256color; an entry NAME alone takes NAME away.
  ProgramRun(const std::vector<std::string>& command, const std::vector<std::string>& environment);
  ~ProgramRun();

  void type(std::string_view keys);
  void send_signal(int signal);
  // Returns once the program has written nothing for `quiet_ms`.
  void settle(int quiet_ms);
  // The exit status (128 + signal for a signal) once the program has ended;
  // `ended_ns` is the clock time at which its end was seen. A program still
  // running after `most` has hung: it is killed (128 + SIGKILL).
  int wait_for_exit(int64_t& ended_ns, std::chrono::seconds most = kMostARunTakes);
  // The alarm takes 12.6 s; a run still going long after that has hung.
  static constexpr std::chrono::seconds kMostARunTakes{25};
  // Every byte the program has written so far.
  std::string output();

  pid_t pid() const { return child_ ? child_->pid() : -1; }
  // The terminal's new size, as a terminal window resized would set it.
  void resize(int rows, int columns);
  // The exit status, once the program has ended within `timeout_ms` and
  // all it wrote has been read; the terminal stays open, so that its modes
  // can still be read.
  std::optional<int> exit_within(int timeout_ms);
  // The terminal's line settings, as the program left them.
  std::optional<termios> modes();
  // The terminal's other side closed, as when a terminal window is closed.
  void hang_up();

 private:
  void read_screen();

  int pty_ = -1;
  std::optional<ChildProcess> child_;  // none when it could not be started
  std::atomic<bool> hung_up_{false};
  std::atomic<bool> read_to_the_end_{false};  // every byte written has been read
  std::atomic<int64_t> last_output_ns_;
  std::mutex output_mutex_;
  std::string output_;
  std::thread reader_;
};

// Runs `command` to its end with `input` on its standard input and its
// standard error dropped: its exit status, or -1 when it did not exit.
int run_with_input(const std::vector<std::string>& command, const std::string& input);

}  // namespace sentrik::host::testing
