// sudo sentrik --machine --release: gives back what a guard of --machine that
// was killed outright (kill -9, SysRq+I) had taken, as its state file says:
// the kernel's log level, SysRq, console switching, the console that was in
// front, the lock's console. While a guard is alive it is refused, and the
// guard gives back itself.
#pragma once

namespace sentrik::host {

// Returns the exit status: 0 when all was given back, or there was nothing
// to give back; 2 for a refusal, which changes nothing; 3 when something
// could not be given back (named on standard error).
int release_machine();

}  // namespace sentrik::host
