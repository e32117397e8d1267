#include "host/machine_command.h"

#include <unistd.h>

#include <optional>

#include "host/console_lock_run.h"
#include "host/detach.h"
#include "host/exit_status.h"
#include "host/machine_guard.h"
#include "host/machine_password.h"
#include "host/machine_supervisor.h"
#include "host/virtual_console.h"

namespace sentrik::host {

int lock_machine(const Options& options) {
  if (geteuid() != 0) {
    return refuse("--machine needs root: it takes a console of its own, forbids switching away from it "
                  "and turns SysRq off; run it with sudo");
  }
  // Chosen before anything is taken, so that a refusal changes nothing; the
  // password is of the user at this console, and it comes back to the front.
  const Result<int> previous = active_console();
  if (!previous) return refuse(previous.why());
  const Result<MachinePassword> password = machine_password(options, *previous);
  if (!password) return refuse(password.why());

  Detachment detachment;
  if (options.detach) {
    if (const std::optional<int> caller_status = detachment.split()) return *caller_status;
  }
  MachineGuard guard;
  const LockRuns runs{
      [&] { return guard.take(*previous); },
      [&](int locked_fd) { return lock_run_on_console(guard.console(), *password, options, locked_fd); },
      [&] { return guard.hold(); },
      [&] { detachment.locked(); },
  };
  const int status = supervise_lock_runs(runs);
  guard.hand_back();
  return status;
}

}  // namespace sentrik::host
