/*
 * Tries the account password check against the terminal device first and writes the settings file
 * only if that succeeds, so a failed trial leaves the file untouched.
 */
#include "host/settings/account_commands.h"

#include <cstdio>

#include "host/checks/lock_password.h"
#include "host/process/refusal.h"
#include "host/process/who_and_where.h"
#include "host/settings/settings_file.h"

namespace sentrik::host {

int use_account(const ConfigPath& config) {
  if (const Result<LockPassword> password = account_lock_password(terminal_device()); !password) {
    return refuse(password.why() + "; nothing was changed");
  }
  // Replaces the check line alone; a stored password hash stays in the file.
  if (const Result<void> stored = store_setting(config, kCheckKey, kCheckAccount); !stored) {
    return refuse(stored.why());
  }
  std::fprintf(stderr, "sentrik: the lock now opens with the account password of %s (in %s)\n",
               real_user_name().c_str(), config.path.c_str());
  return kExitSuccess;
}

}  // namespace sentrik::host
