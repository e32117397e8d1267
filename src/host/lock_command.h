// Locking this terminal: the settings checked, the terminal taken, the lock
// run, the terminal given back.
#pragma once

#include <string>

namespace sentrik::host {

// Returns the exit status (see exit_status.h).
int lock_terminal(const std::string& path, const std::string& sound_mode,
                  const std::string& sound_file);

}  // namespace sentrik::host
