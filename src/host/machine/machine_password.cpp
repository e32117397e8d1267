#include "host/machine/machine_password.h"

#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/machine/virtual_console.h"
#include "host/process/systemd_library.h"
#include "host/settings/settings_file.h"

namespace sentrik::host {

namespace {

constexpr uid_t kRoot = 0;

// The settings file as the machine's lock needs it: there, root's, kept from
// everyone else (its hash could be tried against guesses), with a password.
Result<LoadedSettings> root_settings(const ConfigPath& config) {
  const std::string& path = config.path;
  const std::string set_it = "choose the machine's password with: " + sentrik_command(config, "--set-password");
  Result<LoadedSettings> settings = load_settings(config, SettingsReaders::kOwnerOnly);
  if (!settings) return settings.error();
  if (!settings->found) return failure("there is no settings file " + path + "; " + set_it);
  if (!settings->values.password) return failure("the settings file " + path + " sets no password; " + set_it);
  return settings;
}

}  // namespace

std::optional<uid_t> user_at_console(const ConsoleUsers& users) {
  if (users.seat_user) return users.seat_user;
  if (users.console_owner && *users.console_owner != kRoot) return users.console_owner;
  return std::nullopt;
}

ConsoleUsers console_users(const SystemdLibrary& systemd, int number) {
  ConsoleUsers users;
  uid_t uid = 0;
  // No logind, or no session in front: an error, and the console's owner decides.
  if (systemd.sd_seat_get_active(kConsoleSeat, nullptr, &uid) >= 0) users.seat_user = uid;
  struct stat st;
  if (stat(console_device(number).c_str(), &st) == 0) users.console_owner = st.st_uid;
  return users;
}

Result<MachinePassword> machine_password(const MachineRequest& machine, int previous) {
  if (!machine.config) {
    // Without the library logind cannot be asked, and the console's owner
    // is not taken in its place: the package depends on it.
    const Result<const SystemdLibrary*> systemd = systemd_library();
    if (!systemd) {
      return failure("logind is asked who is at the console, but " + systemd.why() +
                     "; or name the settings file whose password opens the machine with --config FILE");
    }
    if (const std::optional<uid_t> user = user_at_console(console_users(**systemd, previous))) {
      const passwd* entry = getpwuid(*user);
      if (entry == nullptr || entry->pw_name == nullptr) {
        return failure("the user id " + std::to_string(*user) + " logged in at " + console_device(previous) +
                       " has no account here");
      }
      return MachinePassword{std::string(entry->pw_name), {}, {false, {}}};
    }
  }
  const ConfigPath settings{machine.config.value_or(kMachineSettings), ConfigSource::kCommandLine};
  Result<LoadedSettings> loaded = root_settings(settings);
  if (!loaded) return loaded.error();
  return MachinePassword{std::nullopt, settings, std::move(*loaded)};
}

}  // namespace sentrik::host
