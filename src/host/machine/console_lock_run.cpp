#include "host/machine/console_lock_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/process/refusal.h"
#include "host/program/lock_command.h"
#include "terminal/terminal_check.h"

namespace sentrik::host {

int lock_run_on_console(const OpenConsole& console, ReadyLock& lock, const SupervisorLink& link) {
  // A session of its own and no controlling terminal: the console is held
  // by the guard, and no run's end may hang it up under the guard.
  if (setsid() < 0 || dup2(console.fd(), STDIN_FILENO) < 0 || dup2(console.fd(), STDOUT_FILENO) < 0 ||
      setenv("TERM", kConsoleTerminal, 1) != 0) {
    std::fprintf(stderr, "sentrik: cannot run the lock on %s: %s\n", console_device(console.number()).c_str(),
                 std::strerror(errno));
    return kExitFault;
  }
  if (const Result<void> usable = terminal::terminal_usable(terminal::SizeCheck::kAnySize); !usable) {
    return refuse(usable.why());
  }
  const Supervised supervised{link, nullptr};
  return lock_terminal(lock, &supervised);
}

}  // namespace sentrik::host
