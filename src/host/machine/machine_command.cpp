#include "host/machine/machine_command.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/checks/system_log.h"
#include "host/machine/detach.h"
#include "host/machine/guard_state.h"
#include "host/machine/kernel_setting.h"
#include "host/machine/logind_follower.h"
#include "host/machine/machine_guard.h"
#include "host/machine/machine_lock_file.h"
#include "host/machine/machine_password.h"
#include "host/machine/machine_release.h"
#include "host/machine/virtual_console.h"
#include "host/process/refusal.h"
#include "host/process/who_and_where.h"
#include "host/program/lock_command.h"
#include "host/program/lock_request.h"
#include "host/supervisor/supervisor.h"
#include "terminal/held_terminal.h"
#include "terminal/terminal_check.h"

namespace sentrik::host {

namespace {

// The OOM killer never picks the guard, whose death would leave the machine
// held with no lock on it; a run, which comes back, it judges as any other.
constexpr const char* kGuardOomScore = "-1000";
constexpr const char* kRunOomScore = "0";

// The terminfo name of the kernel's own console.
constexpr const char* kConsoleTerminal = "linux";

// One lock run of `lock` on the guard's console, in a child of the guard,
// under the supervisor of `link`: the console is the terminal (TERM=linux).
// Returns the exit status (see exit_status.h).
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

// The machine's lock file, held for as long as the machine is: a second guard
// is refused at once, before it touches anything. `held_by_another`: the
// lock file is held by a guard whose state says it holds the machine.
Result<MachineLockFile> machine_lock_file(bool& held_by_another) {
  held_by_another = false;
  Result<MachineLockFile> lock = MachineLockFile::open();
  if (!lock) return lock;
  const Result<bool> taken = lock->take();
  if (!taken) return taken.error();
  if (!*taken) {
    // A guard still starting has noted nothing yet, and may yet refuse.
    const Result<std::optional<std::vector<Taken>>> state = load_state();
    held_by_another = state && *state && !(*state)->empty();
    return failure("the machine is locked already, by " + lock->holder_named());
  }
  const Result<std::optional<std::vector<Taken>>> state = load_state();
  if (!state) return state.error();
  if (*state && !(*state)->empty()) {
    return failure("a guard that was killed, " + lock->holder_named() + ", left the machine held (" +
                   kGuardStateFile + "); give it back first with: sentrik --machine --release");
  }
  return lock;
}

// The lock of the machine: the password of `password`, the console's own
// speaker unless another sound is asked for; PAM is told of the console
// that was in front, where the user at it logged in.
Result<ReadyLock> machine_lock_ready(const MachinePassword& password, const MachineRequest& machine, int previous) {
  LockRequest request = machine.lock;
  request.config = password.settings;
  request.may_choose_password = false;
  if (request.sound == terminal::SoundMode::kAuto) request.sound = terminal::SoundMode::kConsole;
  if (password.account) {
    request.check = CheckAsked::kAccount;
    request.account_user = password.account;
  }
  return ready_lock(request, password.loaded, console_device(previous));
}

// What --machine needs and a container, a serial line or a machine
// without consoles lacks: the kernel's virtual consoles.
constexpr const char* kNeedsVirtualConsoles =
    "--machine locks a PC's own screen and keyboard through the kernel's virtual consoles (/dev/tty1 "
    "and on): run it on a machine that has them, not in a container or over a serial console; "
    "here, lock this terminal with: sentrik --until-match";

}  // namespace

int lock_machine(const MachineRequest& asked) {
  if (asked.release) return release_machine();
  if (geteuid() != 0) {
    return refuse("--machine needs root: it takes a console of its own, forbids switching away from it "
                  "and turns SysRq off; run it with sudo, or, once root has enabled the follower "
                  "(sudo systemctl enable --now sentrik-follow-logind.service), lock with: loginctl lock-session");
  }
  if (asked.follow_logind) return follow_logind(asked);
  bool held_by_another = false;
  Result<MachineLockFile> lock_file = machine_lock_file(held_by_another);
  // --detach's caller (the sleep unit, the follower) asks for the machine
  // locked before it goes on, which it is: not a failure.
  if (!lock_file && asked.detach && held_by_another) {
    std::fprintf(stderr, "sentrik: %s\n", lock_file.why().c_str());
    return kExitSuccess;
  }
  if (!lock_file) return refuse(lock_file.why());
  // Chosen before anything is taken, so that a refusal changes nothing; the
  // password is of the user at this console, and it comes back to the front.
  const Result<int> previous = active_console();
  if (!previous) return refuse(previous.why() + "; " + kNeedsVirtualConsoles);
  const Result<MachinePassword> password = machine_password(asked, *previous);
  if (!password) return refuse(password.why());

  Detachment detachment;
  if (asked.detach) {
    if (const std::optional<int> caller_status = detachment.split()) return *caller_status;
  }
  lock_file->name_holder(getpid());
  if (const Result<void> shielded = write_setting(kOomScoreAdjust, kGuardOomScore); !shielded) {
    std::fprintf(stderr, "sentrik: the OOM killer may pick the guard: %s\n", shielded.why().c_str());
  }
  // In the guard, which hands it to every run: the account's PAM, started
  // and tried here, is never ended by the caller that --detach lets go.
  Result<ReadyLock> console_lock = machine_lock_ready(*password, asked, *previous);
  if (!console_lock) return refuse(console_lock.why());
  MachineGuard guard;
  std::optional<terminal::HeldTerminal> console;
  Supervision machine(Guarding::kMachine);
  machine.take = [&]() -> Result<void> {
    if (const Result<void> taken = guard.take(*previous); !taken) return taken;
    Result<terminal::HeldTerminal> held =
        terminal::HeldTerminal::find(guard.console().fd(), guard.console().fd(), kConsoleTerminal);
    if (!held) return held.error();
    console.emplace(std::move(*held));
    return {};
  };
  machine.run = [&](const SupervisorLink& link) {
    // A run holds nothing of the guard: the lock file goes with the guard,
    // and the OOM killer may take a run.
    lock_file->leave();
    (void)write_setting(kOomScoreAdjust, kRunOomScore);
    return lock_run_on_console(guard.console(), *console_lock, link);
  };
  machine.before_each = [&] { return guard.hold(); };
  machine.shown = [&] { detachment.locked(); };
  machine.hold = [&] { console->hold(); };
  // No give_back: the guard gives the machine back.
  machine.given_back_by = [&](const std::string& by) {
    SystemLog log;
    log.write(LOG_WARNING, "the machine lock on " + terminal_label(console_device(guard.console().number())) +
                               ": ended by " + by + " without the password; the machine is given back");
  };
  const int status = supervise(machine);
  guard.hand_back();
  return status;
}

}  // namespace sentrik::host
