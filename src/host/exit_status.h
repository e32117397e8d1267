// How sentrik ends, for whatever started it.
#pragma once

#include <string>

namespace sentrik::host {

constexpr int kExitSuccess = 0;  // the right password; or what was asked was done
constexpr int kExitAlarm = 1;    // the intruder alarm ran: not a success
constexpr int kExitRefused = 2;  // refused to start; nothing was shown or changed
constexpr int kExitFault = 3;    // a fault after the terminal was taken; it was given back
constexpr int kExitSignalBase = 128;  // plus the number of the signal that ended it

// Writes "sentrik: MESSAGE" on standard error and gives kExitRefused.
int refuse(const std::string& message);

}  // namespace sentrik::host
