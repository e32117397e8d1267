// What a lock takes: the owner label its notice greets, the check that opens
// it, and the sound; not the command line. It is made ready and checked
// before anything is shown, the check proved by its one trial; under a
// supervisor once, before the first run, and handed to every run as it is.
#pragma once

#include <memory>
#include <string>

#include "host/cli.h"
#include "host/config_path.h"
#include "host/lock_password.h"
#include "host/settings_file.h"
#include "host/settings_text.h"
#include "terminal/result.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

struct LockRequest {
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

// The lock command's policy: --account, else the settings file's "check",
// else the own password.
bool account_checks(const Options& options, const SettingsValues& values);

// The request for `settings`, read from `config`, and the command line's
// `options`; `terminal` is the device PAM is told the lock is on. Or why no
// lock can be made of them, naming the file and the fix.
Result<LockRequest> lock_request(const ConfigPath& config, const LoadedSettings& settings, const Options& options,
                                 const std::string& terminal);

}  // namespace sentrik::host
