// How a lock program ends, the same on every PC, for whatever started it.
#pragma once

#include "lock/run_lock.h"

namespace sentrik {

constexpr int kExitSuccess = 0;  // the right password; or what was asked was done
constexpr int kExitAlarm = 1;    // the intruder alarm ran: not a success
constexpr int kExitRefused = 2;  // refused to start; nothing was shown or changed
constexpr int kExitFault = 3;    // a fault after the screen was taken; it was given back

constexpr int exit_status(LockResult result) {
  return result == LockResult::kMatched ? kExitSuccess : kExitAlarm;
}

}  // namespace sentrik
