// The machine guard of --machine: a console of the lock's own, in front, with
// console switching forbidden, SysRq off and the kernel's messages kept off
// the console. Each thing is noted before it is taken, in memory and in the
// guard's state file, and hand_back() is the one place that gives them all
// back, last taken first. The guard belongs to the process that outlives the
// lock runs: a run that crashes or is killed gives nothing back, and what a
// guard killed outright had taken, --release gives back from its file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/machine/guard_state.h"
#include "host/machine/kernel_setting.h"
#include "host/machine/virtual_console.h"
#include "posix/result.h"

namespace sentrik::host {

// What `thing` is, for messages: "console switching".
std::string what_was_taken(const Taken& thing);
// Gives `thing` back as it was found; the lock's console must be closed by
// whoever had it open.
Result<void> give_back(const Taken& thing);

struct GivenBack {
  std::string what;  // what was given back, for a message: "console switching, ..."
  bool all = true;
};
// Gives back all of `taken`, last taken first, with `before_each` called
// before each; the state file holds what is left meanwhile, and is removed
// at the end. Says on standard error what could not be given back.
GivenBack give_back_all(std::vector<Taken>& taken, const std::function<void(const Taken&)>& before_each);

class MachineGuard {
 public:
  MachineGuard() = default;
  ~MachineGuard() { hand_back(); }
  MachineGuard(const MachineGuard&) = delete;
  MachineGuard& operator=(const MachineGuard&) = delete;

  // Takes the machine: a free console opened with its typing hidden and
  // brought to the front, switching forbidden, SysRq set to 0, the console
  // log level lowered; `previous`, the console in front now, is brought back
  // at the end. Why not, with whatever was taken given back. Says on
  // standard error and in the system log when SysRq stays on.
  Result<void> take(int previous);
  // The lock's console is in front with switching forbidden and its typing
  // hidden, SysRq off and the log level low, as take() left them; checked
  // before each lock run, and mended if a run, SysRq+E or root changed them.
  Result<void> hold();
  // Gives back everything taken, in the reverse order, and removes the state
  // file; says on standard error what could not be given back. Nothing more
  // the second time.
  void hand_back();

  // The lock's console; take() has succeeded.
  const OpenConsole& console() const { return *console_; }

 private:
  // Noted before it is taken, so that whoever gives it back after a kill
  // finds it; the hand-back of each is harmless where its taking failed.
  Result<void> note(Taken thing);
  // Given back already, here.
  void forget(Taken::Kind kind);
  bool noted(Taken::Kind kind) const;
  Result<void> in_front_and_forbidden();
  Result<void> back_in_front();
  Result<void> quieten(Taken::Kind kind);
  Result<void> still_quiet() const;
  void warn_if_sysrq_stays_on() const;

  std::vector<Taken> taken_;
  bool state_saved_ = false;  // the state file is this guard's
  std::optional<OpenConsole> console_;
};

}  // namespace sentrik::host
