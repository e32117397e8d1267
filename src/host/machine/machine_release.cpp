#include "host/machine/machine_release.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/machine/guard_state.h"
#include "host/machine/machine_guard.h"
#include "host/machine/machine_lock_file.h"
#include "host/process/refusal.h"

namespace sentrik::host {

int release_machine() {
  if (geteuid() != 0) {
    return refuse("--machine --release needs root: it gives back console switching, SysRq and the kernel's "
                  "log level; run it with sudo");
  }
  // Held while it gives back, so that no guard starts meanwhile.
  Result<MachineLockFile> lock = MachineLockFile::open();
  if (!lock) return refuse(lock.why());
  const Result<bool> taken = lock->take();
  if (!taken) return refuse(taken.why());
  if (!*taken) {
    return refuse("--release: " + lock->holder_named() +
                  " is running and holds the machine; it gives it back itself, after the right password or "
                  "when ended with SIGTERM");
  }
  const Result<std::optional<std::vector<Taken>>> state = load_state();
  if (!state) {
    return refuse(state.why() + "; give back by hand what it names (chvt, sysctl, deallocvt), then remove it");
  }
  // A guard that gave everything back removes its file: one left empty
  // beside a guard's name says nothing of what that guard took (a file
  // emptied by hand, a guard cut off as it wrote), and nothing is the wrong
  // answer to give then.
  if (*state && (*state)->empty() && lock->holder()) {
    return refuse(std::string("the guard's state file ") + kGuardStateFile + " is empty, yet " +
                  lock->holder_named() + " (" + kMachineLockFile +
                  ") held the machine: what it took is not known; give back by hand what it may have taken "
                  "(chvt, sysctl kernel.sysrq, kernel.printk, deallocvt), then remove " + kGuardStateFile);
  }
  if (!*state || (*state)->empty()) {
    (void)remove_state();
    std::fputs("sentrik: nothing to release: no guard of --machine left anything taken\n", stderr);
    return kExitSuccess;
  }

  std::vector<Taken> left = **state;
  const GivenBack given = give_back_all(left, [](const Taken&) {});
  if (!given.what.empty()) {
    std::fprintf(stderr, "sentrik: gave back what %s had taken: %s\n", lock->holder_named().c_str(),
                 given.what.c_str());
  }
  return given.all ? kExitSuccess : kExitFault;
}

}  // namespace sentrik::host
