/*
 * Tries the account's password through PAM first and stores the setting only when that trial
 * passes, so a refusal leaves the settings as they were; both the refusal and the success are told
 * to the user.
 */
#include "host/account_commands.h"

#include <cstdio>

#include "host/exit_status.h"
#include "host/lock_password.h"
#include "host/settings_file.h"
#include "host/who_and_where.h"

namespace sentrik::host {

int use_account(const ConfigPath& config) {
  if (const Result<LockPassword> password = account_lock_password(terminal_device()); !password) {
    return refuse(password.why() + "; nothing was changed");
  }
  if (const Result<void> stored = store_setting(config, kCheckKey, kCheckAccount); !stored) {
    return refuse(stored.why());
  }
  std::fprintf(stderr, "sentrik: the lock now opens with the account password of %s (in %s)\n",
               real_user_name().c_str(), config.path.c_str());
  return kExitSuccess;
}

}  // namespace sentrik::host
