// sudo sentrik --machine --follow-logind: the console's lock follows logind.
// Whatever asks logind to lock a session (loginctl lock-session and
// lock-sessions, its idle action, a desktop) makes it send that session's
// Lock; for a session on the console's seat, the follower locks the machine
// as --machine --detach does, by starting that very command (the request's
// detached_lock, written by the command line above), whose guard
// refuses while the machine is locked already. logind's Unlock is not
// followed: only the password unlocks. Meant to run as a service, which
// starts it again when it ends on a lost bus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/machine/logind_signals.h"
#include "host/machine/machine_request.h"

namespace sentrik::host {

// Follows `signals` until the bus is lost, and gives the reason. A Lock from
// logind for a session on the console's seat (or one whose seat logind
// cannot tell) calls `lock`, once for the Locks that came with it and while
// it ran; every Lock is told to `say`, with what was made of it, and so is
// logind leaving the bus and coming back.
std::string follow(LogindSignals& signals, const std::function<void()>& lock,
                   const std::function<void(const std::string&)>& say);

// The command; root has been checked. Returns the exit status: 2 when it
// cannot start following, 3 when the bus is lost later, 128+N for signal N.
int follow_logind(const MachineRequest& machine);

}  // namespace sentrik::host
