// sudo sentrik --machine: the whole machine locked from its console, as the
// lock owns the whole PC under DOS. The guard is taken and held by this
// process, which runs the lock in a child again and again on the guard's
// console until the right password; then the guard gives the machine back.
// With --follow-logind, root checked, it follows logind instead
// (logind_follower.h), which starts this command with --detach.
#pragma once

#include "host/machine/machine_request.h"

namespace sentrik::host {

// Returns the exit status (see exit_status.h).
int lock_machine(const MachineRequest& asked);

}  // namespace sentrik::host
