// Locking this terminal: the settings checked, the terminal taken, the lock
// run, the terminal given back.
#pragma once

#include "host/cli.h"
#include "host/config_path.h"

namespace sentrik::host {

// Returns the exit status (see exit_status.h).
int lock_terminal(const ConfigPath& config, const Options& options);

}  // namespace sentrik::host
