#include "host/machine_command.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "host/console_lock_run.h"
#include "host/detach.h"
#include "host/exit_status.h"
#include "host/guard_state.h"
#include "host/kernel_setting.h"
#include "host/machine_guard.h"
#include "host/machine_lock_file.h"
#include "host/machine_password.h"
#include "host/machine_release.h"
#include "host/machine_supervisor.h"
#include "host/virtual_console.h"

namespace sentrik::host {

namespace {

// The OOM killer never picks the guard, whose death would leave the machine
// held with no lock on it; a run, which comes back, it judges as any other.
constexpr const char* kGuardOomScore = "-1000";
constexpr const char* kRunOomScore = "0";

// The machine's lock file, held for as long as the machine is: a second guard
// is refused at once, before it touches anything.
Result<MachineLockFile> machine_lock() {
  Result<MachineLockFile> lock = MachineLockFile::open();
  if (!lock) return lock;
  const Result<bool> taken = lock->take();
  if (!taken) return failure(taken.why());
  if (!*taken) return failure("the machine is locked already, by " + lock->holder_named());
  const Result<std::optional<std::vector<Taken>>> state = load_state();
  if (!state) return failure(state.why());
  if (*state && !(*state)->empty()) {
    return failure("a guard that was killed, " + lock->holder_named() + ", left the machine held (" +
                   kGuardStateFile + "); give it back first with: sentrik --machine --release");
  }
  return lock;
}

}  // namespace

int lock_machine(const Options& options) {
  if (options.release) return release_machine();
  if (geteuid() != 0) {
    return refuse("--machine needs root: it takes a console of its own, forbids switching away from it "
                  "and turns SysRq off; run it with sudo");
  }
  Result<MachineLockFile> lock = machine_lock();
  if (!lock) return refuse(lock.why());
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
  lock->name_holder(getpid());
  if (const Result<void> shielded = write_setting(kOomScoreAdjust, kGuardOomScore); !shielded) {
    std::fprintf(stderr, "sentrik: the OOM killer may pick the guard: %s\n", shielded.why().c_str());
  }
  MachineGuard guard;
  const LockRuns runs{
      [&] { return guard.take(*previous); },
      [&](int locked_fd) {
        // A run holds nothing of the guard: the lock goes with the guard, and the OOM killer may take a run.
        lock->leave();
        (void)write_setting(kOomScoreAdjust, kRunOomScore);
        return lock_run_on_console(guard.console(), *password, options, locked_fd);
      },
      [&] { return guard.hold(); },
      [&] { detachment.locked(); },
  };
  const int status = supervise_lock_runs(runs);
  guard.hand_back();
  return status;
}

}  // namespace sentrik::host
