// --set-password, --set-owner and --use-account.
#pragma once

#include <string>

#include "host/checks/secret_buffer.h"
#include "host/settings/config_path.h"
#include "host/settings/password_entry.h"
#include "posix/result.h"

namespace sentrik::host {

// Asks for the new password (see password_entry.h), refuses one that could
// never unlock, stores its hash. On a terminal, a password that must be typed
// in quotes is kept only once the user has read that and said yes. Returns
// the exit status.
int set_password(const ConfigPath& config);

// The asking and the refusals of set_password, for any command that keeps a
// new password: the password in `password`, or why there is none.
Result<void> read_password_to_keep(SecretBuffer& password, const char* question = kNewLockPasswordQuestion);

int set_owner(const ConfigPath& config, const std::string& label);

// --use-account: from now on the account's password opens the lock
// ("check = account"), once a trial has shown that PAM can check it here.
// Returns the exit status.
int use_account(const ConfigPath& config);

}  // namespace sentrik::host
