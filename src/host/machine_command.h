// sudo sentrik --machine: the whole machine locked from its console, as the
// lock owns the whole PC under DOS. The guard is taken and held by this
// process, which runs the lock in a child again and again on the guard's
// console until the right password; then the guard gives the machine back.
#pragma once

#include "host/cli.h"

namespace sentrik::host {

// Returns the exit status (see exit_status.h).
int lock_machine(const Options& options);

}  // namespace sentrik::host
