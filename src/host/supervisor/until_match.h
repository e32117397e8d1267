// --until-match: this terminal locked by the supervisor (supervisor.h)
// until the right password, whatever happens to one lock run. So whatever
// started sentrik (tmux, a shell profile) gets the terminal back only after
// the password. The settings are read and checked once, before the first
// run, and handed to every run: nothing done to the file while locked
// changes the lock. Where the lock's own settings cannot be used, the
// account's password stands in, if PAM can check it; only when no password
// can be checked is it a refusal, whose message stays until a key is
// pressed.
#pragma once

#include "host/program/lock_request.h"
#include "host/settings/config_path.h"

namespace sentrik::host {

// Returns the exit status: 0 after the right password, 2 for a refusal
// before any lock was shown, 128 + N when ended by signal N.
int lock_until_match(const LockRequest& request);

}  // namespace sentrik::host
