/*
 * Turns a lock request and the loaded settings into a ReadyLock, or into the reason for refusing
 * one. account_checks picks the branch: PAM's check for the account, or the stored hash, which is
 * parsed and then put through a trial before it counts as a password. The memory and thread check
 * comes after that, because it needs the size the chosen check reports. The first failure ends the
 * work and its text goes back to the caller, so a half-filled ReadyLock never gets out.
 */
#include "host/program/lock_request.h"

#include <sys/stat.h>

#include "host/checks/address_space.h"
#include "host/checks/password_hash.h"
#include "host/process/who_and_where.h"
#include "host/settings/owner_label.h"

namespace sentrik::host {

namespace {

// Compares device and inode, so a link or another spelling of the path still matches. A path that
// cannot be read by stat, such as a sound file not yet made, counts as different.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string set_it_with(const ConfigPath& config) {
  return "choose the lock password with: " + sentrik_command(config, "--set-password");
}

// The stored hash, proved to be checkable here by its trial.
Result<HashedPassword> checked_password(const ConfigPath& config, const std::string& hash) {
  const std::string& path = config.path;
  Result<StoredHash> stored = parse_password_hash(hash);
  if (!stored) {
    return failure("the password in the settings file " + path + " cannot be checked: " + stored.why() +
                   "; set it again with: " + sentrik_command(config, "--set-password"));
  }
  // Copied out before the move below, since the too-little-memory message still needs it.
  const uint32_t memory_kib = stored->memory_kib;
  HashedPassword password(std::move(*stored));
  const std::string cannot = "the password in the settings file " + path + " cannot be checked here: ";
  switch (password.trial()) {
    case HashedPassword::Trial::kReady:
      return password;
    case HashedPassword::Trial::kTooLittleMemory:
      return failure(cannot + "its hash could not be computed (too little memory for its " +
                     std::to_string(memory_kib) + " KiB), so the lock would never open");
    case HashedPassword::Trial::kComputesWrongly:
      // Leaves the switch for the shared return below.
      break;
  }
  return failure(cannot + "libsodium computes Argon2id wrongly (a known answer came out different), "
                 "so the lock would never open");
}

Result<LockPassword> own_password(const ConfigPath& config, const LoadedSettings& settings) {
  if (!settings.found) return failure("there is no settings file " + config.path + "; " + set_it_with(config));
  if (!settings.values.password) {
    return failure("the settings file " + config.path + " sets no password; " + set_it_with(config));
  }
  Result<HashedPassword> password = checked_password(config, *settings.values.password);
  if (!password) return failure(password.why());
  return LockPassword(std::move(*password));
}

}  // namespace

// Either side is enough: kAccount wins over the file, and kAsSettingsSay still gives PAM when the
// file's check is kCheckAccount.
bool account_checks(const LockRequest& request, const SettingsValues& values) {
  return request.check == CheckAsked::kAccount || values.check == kCheckAccount;
}

Result<ReadyLock> ready_lock(const LockRequest& request, const LoadedSettings& settings,
                             const std::string& terminal) {
  const ConfigPath& config = request.config;
  // Refused ahead of the password work, so a bad sound path costs no trial.
  if (!request.sound_file.empty() && same_file(request.sound_file, config.path)) {
    return failure("--sound-file " + request.sound_file + " is the settings file");
  }
  ReadyLock ready;
  // Set before the password, because the account's check is made for this name.
  ready.user = request.account_user.value_or(real_user_name());
  Result<LockPassword> password = account_checks(request, settings.values)
                                      ? account_lock_password(ready.user, terminal)
                                      : own_password(config, settings);
  if (!password) return failure(password.why());
  ready.password = std::make_unique<LockPassword>(std::move(*password));
  // Auto counts as ALSA here, since the output is opened only later, in LockRun::take_terminal.
  const bool may_be_alsa = request.sound == terminal::SoundMode::kAuto || request.sound == terminal::SoundMode::kAlsa;
  if (const Result<void> room = room_for_the_run({ready.password->check_bytes(), run_threads(may_be_alsa)}); !room) {
    return failure(room.why());
  }
  Result<std::string> owner = owner_for(config, settings.values, request.account_user);
  if (!owner) return failure(owner.why());
  ready.owner = std::move(*owner);
  ready.sound = request.sound;
  ready.sound_file = request.sound_file;
  ready.verbose = request.verbose;
  ready.quiet = request.quiet;
  return ready;
}

}  // namespace sentrik::host
