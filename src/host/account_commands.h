// The settings that choose which password opens the lock.
#pragma once

#include "host/config_path.h"
#include "terminal/result.h"

namespace sentrik::host {

// --use-account: from now on the account's password opens the lock
// ("check = account"), once a trial has shown that PAM can check it here.
// Returns the exit status.
int use_account(const ConfigPath& config);

// After --set-password: the lock password opens the lock again, where the
// file said the account's did. Whether it was switched back, or why not.
Result<bool> use_lock_password(const ConfigPath& config);

}  // namespace sentrik::host
