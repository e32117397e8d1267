// Locking this terminal: the settings checked, the terminal taken, the lock
// run, the terminal given back.
#pragma once

#include <functional>

#include "host/cli.h"
#include "host/config_path.h"

namespace sentrik::host {

// Returns the exit status (see exit_status.h). `locked`, if given, is called
// once the terminal is taken, just before the lock starts on it.
int lock_terminal(const ConfigPath& config, const Options& options, const std::function<void()>& locked = {});

}  // namespace sentrik::host
