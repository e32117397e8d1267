// One lock run on the machine guard's console, in a child of the guard: the
// console is the terminal (TERM=linux).
#pragma once

#include "host/machine/virtual_console.h"
#include "host/program/lock_request.h"
#include "host/program/supervisor_link.h"

namespace sentrik::host {

// The terminfo name of the kernel's own console.
constexpr const char* kConsoleTerminal = "linux";

// Runs the lock of `request` once on `console`, under the supervisor of
// `link`. Returns the exit status (see exit_status.h).
int lock_run_on_console(const OpenConsole& console, ReadyLock& lock, const SupervisorLink& link);

}  // namespace sentrik::host
