/*
 * Runs a command on a pseudo-terminal and gathers what it writes on a reader thread, while the
 * caller types, sends signals and waits. The two threads share output_ under its mutex, and the
 * flags and the time of the last output as atomics. The terminal is closed by wait_for_exit(),
 * hang_up() or the destructor; each joins the reader first, so that no poll or read is left on a
 * closed descriptor. The first two then set pty_ to -1, which keeps the destructor from closing it
 * again.
 */
#include "host/tests/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/tests/terminal_child.h"
#include "terminal/sound/monotonic_clock.h"

namespace sentrik::host::testing {

using terminal::monotonic_ns;

// The time of the last output starts at construction, so settle(300) on a program that writes
// nothing returns about 300 ms after it. A child that could not be started gets no reader.
ProgramRun::ProgramRun(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment)
    : last_output_ns_(monotonic_ns()) {
  TerminalChild started = start_on_terminal(command, environment);
  pty_ = started.pty;
  child_ = std::move(started.process);
  if (child_) reader_ = std::thread(&ProgramRun::read_screen, this);
}

ProgramRun::~ProgramRun() {
  if (child_) child_->kill_now();
  // The reader ends when the last holder of the terminal's other side is gone.
  if (reader_.joinable()) reader_.join();
  if (pty_ >= 0) close(pty_);
}


void ProgramRun::read_screen() {
  char buffer[4096];
  for (;;) {
    // Woken now and then, so that hang_up() can close the terminal.
    pollfd readable{pty_, POLLIN, 0};
    if (poll(&readable, 1, 50) == 0) {
      if (hung_up_) return;
      continue;
    }
    const ssize_t n = read(pty_, buffer, sizeof buffer);
    // On Linux this end usually comes as an error (EIO) and not as a count of zero, so both leave
    // the loop.
    if (n <= 0) {  // every holder of the terminal's other side is gone
      read_to_the_end_ = true;
      return;
    }
    last_output_ns_ = monotonic_ns();
    std::lock_guard<std::mutex> lock(output_mutex_);
    output_.append(buffer, static_cast<size_t>(n));
  }
}

std::string ProgramRun::output() {
  std::lock_guard<std::mutex> lock(output_mutex_);
  return output_;
}

void ProgramRun::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(pty_, keys.data(), keys.size());
    if (n <= 0) return;
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

void ProgramRun::send_signal(int signal) {
  if (child_) child_->signal(signal);
}

void ProgramRun::settle(int quiet_ms) {
  const int64_t quiet_ns = int64_t{quiet_ms} * 1'000'000;
  while (monotonic_ns() - last_output_ns_ < quiet_ns) usleep(5000);
}

void ProgramRun::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(pty_, TIOCSWINSZ, &size);
}

std::optional<int> ProgramRun::exit_within(int timeout_ms) {
  const int64_t give_up = monotonic_ns() + int64_t{timeout_ms} * 1'000'000;
  for (;;) {
    const std::optional<RunEnd> end = child_ ? child_->ended() : std::nullopt;
    const bool ended = !child_ || end;
    // A program that has ended may have left output unread, so its status waits for the reader,
    // but not past the deadline: a process it left behind could still hold the terminal open.
    if (ended && (read_to_the_end_ || hung_up_ || monotonic_ns() >= give_up)) {
      return end ? std::optional<int>(exit_status(*end)) : std::nullopt;
    }
    if (!ended && monotonic_ns() >= give_up) return std::nullopt;
    usleep(5000);
  }
}

std::optional<termios> ProgramRun::modes() {
  if (pty_ < 0) return std::nullopt;
  const char* name = ptsname(pty_);
  const int terminal = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (terminal < 0) return std::nullopt;
  termios now{};
  const bool read = tcgetattr(terminal, &now) == 0;
  close(terminal);
  if (!read) return std::nullopt;
  return now;
}

void ProgramRun::hang_up() {
  // Set before the join: a quiet program gives the reader no other reason to leave its loop.
  hung_up_ = true;
  if (reader_.joinable()) reader_.join();
  close(pty_);
  pty_ = -1;
}

int ProgramRun::wait_for_exit(int64_t& ended_ns, std::chrono::seconds most) {
  if (!child_) return -1;
  // A program that never ends fails the test instead of hanging it.
  const pid_t pid = child_->pid();
  std::mutex mutex;
  std::condition_variable ended_or_late;
  bool done = false;
  // The predicate also catches an end that comes before the watchdog starts to wait; a bare wait
  // would miss that notice and hold up the join for the whole of `most`.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended_or_late.wait_for(lock, most, [&] { return done; })) kill(pid, SIGKILL);
  });
  const RunEnd end = child_->wait();
  ended_ns = monotonic_ns();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended_or_late.notify_one();
  watchdog.join();
  if (reader_.joinable()) reader_.join();
  if (pty_ >= 0) close(pty_);
  pty_ = -1;
  return exit_status(end);
}

int run_with_input(const std::vector<std::string>& command, const std::string& input) {
  std::string line;
  for (const std::string& word : command) line += "'" + word + "' ";
  line += "2>/dev/null";
  std::FILE* pipe = popen(line.c_str(), "w");
  if (pipe == nullptr) return -1;
  std::fputs(input.c_str(), pipe);
  // pclose() closes the pipe first, which ends the command's input, and then waits for it.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sentrik::host::testing
