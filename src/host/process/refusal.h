// How sentrik ends, for whatever started it.
#pragma once

#include <string>

#include "lock/exit_status.h"

namespace sentrik::host {

constexpr int kExitSignalBase = 128;  // plus the number of the signal that ended it

// Writes "sentrik: MESSAGE" on standard error and gives kExitRefused.
int refuse(const std::string& message);

// Writes "sentrik: the lock stopped on a fault: WHY" on standard error and
// gives kExitFault: the terminal was taken, so this is no refusal.
int stopped_on_fault(const std::string& why);

}  // namespace sentrik::host
