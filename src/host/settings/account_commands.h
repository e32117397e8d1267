// The settings that choose which password opens the lock.
#pragma once

#include "host/settings/config_path.h"
#include "posix/result.h"

namespace sentrik::host {

// --use-account: from now on the account's password opens the lock
// ("check = account"), once a trial has shown that PAM can check it here.
// Returns the exit status.
int use_account(const ConfigPath& config);

}  // namespace sentrik::host
