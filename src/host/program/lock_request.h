// What a lock is asked for, by whichever command asks it, and the lock made
// ready of it: the owner label its notice greets, the check that opens it,
// and the sound. It is made ready and checked before anything is shown, the
// check proved by its one trial; under a supervisor once, before the first
// run, and handed to every run as it is.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/checks/lock_password.h"
#include "host/settings/config_path.h"
#include "host/settings/settings_file.h"
#include "host/settings/settings_text.h"
#include "posix/result.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

// Which password opens the lock.
enum class CheckAsked {
  kAsSettingsSay,  // the settings file's "check", else the own password
  kAccount,        // the account's, through PAM, whatever the file says
};

struct LockRequest {
  ConfigPath config;  // the settings file
  CheckAsked check = CheckAsked::kAsSettingsSay;
  // With kAccount, the account whose password it is; none: the real user's.
  std::optional<std::string> account_user;
  terminal::SoundMode sound = terminal::SoundMode::kAuto;
  std::string sound_file;  // empty: none
  bool verbose = false;
  bool quiet = false;
  // With no password set yet, the owner at the keyboard may choose one
  // before the lock (a lock with no supervisor only).
  bool may_choose_password = false;
};

struct ReadyLock {
  std::string owner;                       // code page 437 bytes
  std::unique_ptr<LockPassword> password;  // what opens the lock
  std::string user;                        // whose password it is, for the record
  terminal::SoundMode sound = terminal::SoundMode::kAuto;
  std::string sound_file;  // empty: none
  bool verbose = false;
  bool quiet = false;
  // Why the account's password stands in for the lock's own, which cannot
  // be used; empty when it does not.
  std::string stands_in;
};

// The lock command's policy: the account's password when asked for, else
// the settings file's "check", else the own password.
bool account_checks(const LockRequest& request, const SettingsValues& values);

// The lock of `request` with `settings`, read from `request.config`;
// `terminal` is the device PAM is told the lock is on. Or why no lock can be
// made of them, naming the file and the fix.
Result<ReadyLock> ready_lock(const LockRequest& request, const LoadedSettings& settings,
                             const std::string& terminal);

}  // namespace sentrik::host
