#include "host/process/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sentrik::host {

namespace {

// The pipe's write end, for the handler: a signal handler has nowhere else to
// find it.
int signal_pipe_write = -1;

void forward_signal(int signal_number) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal_number);
  (void)!write(signal_pipe_write, &number, 1);
  errno = saved;
}

// The screen to give back when the process dies of a fault; the handler has
// nowhere else to find it either.
const terminal::TerminalScreen* screen_for_faults = nullptr;

void give_back_and_die(int signal_number) {
  if (screen_for_faults != nullptr) screen_for_faults->close_in_a_hurry();
  // The handler was reset on entry: the fault, raised again, kills.
  raise(signal_number);
}

}  // namespace

Result<void> LockSignals::catch_them() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return system_failure("could not make the signal pipe");
  }
  read_end_.reset(ends[0]);
  write_end_.reset(ends[1]);
  signal_pipe_write = write_end_.get();

  const struct sigaction forward = disposition(forward_signal, SA_RESTART);
  for (int number : ending_signals()) {
    if (Result<void> caught = found_.set(number, forward); !caught) return caught;
  }
  for (int number : kTerminalChangeSignals) {
    if (Result<void> caught = found_.set(number, forward); !caught) return caught;
  }
  for (int number : kKeyboardAndJobSignals) {
    if (Result<void> caught = found_.set(number, disposition(SIG_IGN)); !caught) return caught;
  }
  return {};
}

Result<void> LockSignals::give_back_on_faults(const terminal::TerminalScreen& screen) {
  screen_for_faults = &screen;
  const struct sigaction fault = disposition(give_back_and_die, SA_RESETHAND | SA_NODEFER);
  for (int number : kFaultSignals) {
    if (Result<void> caught = found_.set(number, fault); !caught) return caught;
  }
  return {};
}

std::vector<int> LockSignals::take() {
  std::vector<int> numbers;
  unsigned char bytes[16];
  ssize_t got;
  while ((got = read(read_end_.get(), bytes, sizeof bytes)) > 0) numbers.insert(numbers.end(), bytes, bytes + got);
  return numbers;
}

LockSignals::~LockSignals() {
  found_.restore();  // before the pipe the handlers write to is closed, with the members
  signal_pipe_write = -1;
  screen_for_faults = nullptr;
}

}  // namespace sentrik::host
