#include "host/machine/virtual_console.h"

#include <fcntl.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "posix/retry.h"
#include "posix/terminal_modes.h"
#include "posix/unique_fd.h"
#include "terminal/terminal_check.h"

namespace sentrik::host {

namespace {

// The console in front, whichever it is: the kernel's VT calls that name a
// console by number work through any of them.
constexpr const char* kConsoleInFront = "/dev/tty0";
// A graphical session asked to let go of the screen answers in well under a
// second; one that has not answered by then never will.
constexpr std::chrono::seconds kSwitchTimeout{5};
constexpr std::chrono::milliseconds kSwitchPoll{10};
constexpr std::chrono::seconds kReleaseTimeout{2};

int ioctl_again(int fd, unsigned long request, unsigned long argument) {
  return retry_on_signal([&] { return ioctl(fd, request, argument); });
}

// A descriptor of the console in front, closed with the object, for one call.
class ConsoleInFront {
 public:
  ConsoleInFront() : fd_(::open(kConsoleInFront, O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

  int fd() const { return fd_.get(); }
  Failure why_not() const {
    return system_failure(std::string("this machine has no virtual console to use (") + kConsoleInFront + ")");
  }

 private:
  UniqueFd fd_;
};

Result<int> active_through(int fd) {
  Result<int> in_front = terminal::console_in_front(fd);
  if (!in_front) return failure("cannot tell which console is in front (VT_GETSTATE): " + in_front.why());
  return in_front;
}

}  // namespace

std::string console_device(int number) { return "/dev/tty" + std::to_string(number); }

Result<OpenConsole> OpenConsole::open(int number) {
  const std::string device = console_device(number);
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd) return system_failure("cannot open the console " + device);
  if (const Result<int> in_front = terminal::console_in_front(fd.get()); !in_front) {
    return failure(device + " is not a virtual console: " + in_front.why());
  }
  return OpenConsole(std::move(fd), number);
}

Result<int> active_console() {
  const ConsoleInFront console;
  if (console.fd() < 0) return console.why_not();
  return active_through(console.fd());
}

Result<int> free_console() {
  const ConsoleInFront console;
  if (console.fd() < 0) return console.why_not();
  int number = -1;
  if (ioctl_again(console.fd(), VT_OPENQRY, reinterpret_cast<unsigned long>(&number)) != 0) {
    return system_failure("cannot look for a free console (VT_OPENQRY)");
  }
  if (number < 1) return failure("every virtual console is in use");
  return number;
}

Result<void> bring_to_front(int number) {
  const ConsoleInFront console;
  if (console.fd() < 0) return console.why_not();
  const std::string device = console_device(number);
  if (ioctl_again(console.fd(), VT_ACTIVATE, static_cast<unsigned long>(number)) != 0) {
    return system_failure("cannot bring " + device + " to the front (VT_ACTIVATE)");
  }
  // The switch completes when the console in front has let go; waited for
  // by looking, since VT_WAITACTIVE would wait for ever on one that does not.
  const auto deadline = std::chrono::steady_clock::now() + kSwitchTimeout;
  for (;;) {
    const Result<int> active = active_through(console.fd());
    if (!active) return active.error();
    if (*active == number) return {};
    if (std::chrono::steady_clock::now() >= deadline) {
      return failure(device + " did not come to the front within " +
                     std::to_string(kSwitchTimeout.count()) + " s; tty" + std::to_string(*active) +
                     " kept it (does another program forbid switching?)");
    }
    std::this_thread::sleep_for(kSwitchPoll);
  }
}

Result<void> forbid_switching() {
  const ConsoleInFront console;
  if (console.fd() < 0) return console.why_not();
  if (ioctl_again(console.fd(), VT_LOCKSWITCH, 0) != 0) {
    return system_failure("cannot forbid console switching (VT_LOCKSWITCH)");
  }
  return {};
}

Result<void> allow_switching() {
  const ConsoleInFront console;
  if (console.fd() < 0) return console.why_not();
  if (ioctl_again(console.fd(), VT_UNLOCKSWITCH, 0) != 0) {
    return system_failure("cannot allow console switching again (VT_UNLOCKSWITCH)");
  }
  return {};
}

Result<void> hide_typing(const OpenConsole& console) {
  const std::string device = console_device(console.number());
  const Result<TerminalModes> modes = TerminalModes::read(console.fd());
  if (!modes) return system_failure("cannot read the modes of " + device);
  // Held as a terminal is, the output as it was: the lock sets its own when
  // it runs. Keys typed already are the next run's type-ahead.
  if (!modes->hold(TypedAhead::kKept)) return system_failure("cannot turn echo off on " + device);
  return {};
}

Result<void> release_console(int number) {
  const ConsoleInFront console;
  if (console.fd() < 0) return console.why_not();
  // The kernel lets go of a console's last use a moment after its last
  // close, in a work queue of its own: until then it is busy.
  const auto deadline = std::chrono::steady_clock::now() + kReleaseTimeout;
  while (ioctl_again(console.fd(), VT_DISALLOCATE, static_cast<unsigned long>(number)) != 0) {
    if (errno != EBUSY || std::chrono::steady_clock::now() >= deadline) {
      return system_failure("cannot release " + console_device(number) + " (VT_DISALLOCATE)");
    }
    std::this_thread::sleep_for(kSwitchPoll);
  }
  return {};
}

}  // namespace sentrik::host
