// The machine guard of --machine: a console of the lock's own, in front, with
// console switching forbidden, SysRq off and the kernel's messages kept off
// the console. Each thing is taken with its hand-back beside it, and
// hand_back() is the one place that gives them all back, last taken first.
// The guard belongs to the process that outlives the lock runs: a run that
// crashes or is killed gives nothing back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/kernel_setting.h"
#include "host/virtual_console.h"
#include "terminal/result.h"

namespace sentrik::host {

class MachineGuard {
 public:
  MachineGuard() = default;
  ~MachineGuard() { hand_back(); }
  MachineGuard(const MachineGuard&) = delete;
  MachineGuard& operator=(const MachineGuard&) = delete;

  // Takes the machine: a free console opened and brought to the front, switching
  // forbidden, SysRq set to 0, the console log level lowered; `previous`, the
  // console in front now, is brought back at the end. Why not, with whatever
  // was taken given back.
  Result<void> take(int previous);
  // The lock's console is in front with switching forbidden, as take() left
  // it; checked before each lock run, and mended if root changed it.
  Result<void> hold();
  // Gives back everything taken, in the reverse order; says on standard
  // error what could not be given back. Nothing more the second time.
  void hand_back();

  // The lock's console; take() has succeeded.
  const OpenConsole& console() const { return *console_; }

 private:
  // `what` was taken; `give_back` is its pair.
  void taken(std::string what, std::function<Result<void>()> give_back);
  Result<void> in_front_and_forbidden();
  Result<void> quieten(const KernelSetting& setting, const std::string& to, bool only_lower);

  struct Taken {
    std::string what;
    std::function<Result<void>()> give_back;
  };
  std::vector<Taken> taken_;
  std::optional<OpenConsole> console_;
  int previous_ = 0;
};

}  // namespace sentrik::host
