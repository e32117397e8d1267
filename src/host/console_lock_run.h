// One lock run on the machine guard's console, in a child of the guard: the
// console is the terminal (TERM=linux) and its speaker the sound.
#pragma once

#include "host/cli.h"
#include "host/machine_password.h"
#include "host/virtual_console.h"

namespace sentrik::host {

// Runs the lock once on `console` with root's settings file in `password`; writes a byte to
// `locked_fd` once the lock has taken the console. Returns the exit status
// (see exit_status.h).
int lock_run_on_console(const OpenConsole& console, const MachinePassword& password, const Options& options,
                        int locked_fd);

}  // namespace sentrik::host
