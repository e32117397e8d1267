#include "host/console_lock_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/exit_status.h"
#include "host/lock_command.h"

namespace sentrik::host {

namespace {

// The kernel's own console, as the terminal type names it.
constexpr const char* kConsoleTerminal = "linux";

void tell_locked(int locked_fd) {
  if (write(locked_fd, "L", 1) != 1) {
    std::fprintf(stderr, "sentrik: could not tell the guard the console is locked: %s\n", std::strerror(errno));
  }
}

}  // namespace

int lock_run_on_console(const OpenConsole& console, const MachinePassword& password, const Options& options,
                        int locked_fd) {
  // A session of its own and no controlling terminal: the console is held
  // by the guard, and no run's end may hang it up under the guard.
  if (setsid() < 0 || dup2(console.fd(), STDIN_FILENO) < 0 || dup2(console.fd(), STDOUT_FILENO) < 0 ||
      setenv("TERM", kConsoleTerminal, 1) != 0) {
    std::fprintf(stderr, "sentrik: cannot run the lock on %s: %s\n", console_device(console.number()).c_str(),
                 std::strerror(errno));
    return kExitFault;
  }
  Options run = options;
  if (run.sound == terminal::SoundMode::kAuto) run.sound = terminal::SoundMode::kConsole;
  if (password.account) {
    run.account = true;
    run.account_user = password.account;
  }
  return lock_terminal(password.settings, run, [locked_fd] { tell_locked(locked_fd); });
}

}  // namespace sentrik::host
