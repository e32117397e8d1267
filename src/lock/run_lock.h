// The lock run from start to exit.
#pragma once

#include "console/entry_line.h"
#include "console/pc.h"
#include "console/text.h"
#include "lock/password_check.h"

namespace sentrik {

struct LockSettings {
  Text owner;  // code page 437 bytes, for the greeting
  PasswordCheck& password;
};

enum class LockResult { kMatched, kAlarm };

// Takes the PC over, runs the lock until the right password or the end of the
// intruder alarm, waits for the last tone and hands the PC back. `entry` is
// the caller's storage for the typed line; it is wiped after each use.
LockResult run_lock(Pc& pc, const LockSettings& settings, EntryLine& entry);

}  // namespace sentrik
