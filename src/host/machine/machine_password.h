// Whose password opens the machine under --machine: the account password of
// the user logged in at the console that was in front, or, on a machine with
// nobody logged in there, root's own settings file. --config FILE names a
// root settings file to use whoever is logged in.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "host/machine/machine_request.h"
#include "host/settings/config_path.h"
#include "host/settings/settings_file.h"
#include "posix/result.h"

namespace sentrik::host {

// The seat with the machine's own screen and keyboard, whose console
// --machine locks.
constexpr const char* kConsoleSeat = "seat0";

// Root's settings file for the machine.
constexpr const char* kMachineSettings = "/etc/sentrik.conf";

struct MachinePassword {
  // The user whose account password opens the machine; none: `settings`.
  std::optional<std::string> account;
  ConfigPath settings;
  LoadedSettings loaded;  // what `settings` holds, read once; nothing with `account`
};

// What logind and the console say about who is at it.
struct ConsoleUsers {
  std::optional<uid_t> seat_user;      // the active session's user on seat0, if logind knows one
  std::optional<uid_t> console_owner;  // the owner of the console's device
};

// The user at the console: logind's word, else the console's owner unless
// that is root (a console with a getty on it, or nothing, belongs to root).
std::optional<uid_t> user_at_console(const ConsoleUsers& users);

struct SystemdLibrary;

// What logind (asked through `systemd`) and the device say about console
// `number`.
ConsoleUsers console_users(const SystemdLibrary& systemd, int number);

// The password for a machine lock started from console `previous`, with its
// settings file checked as the lock will need it; or why the lock would not
// open, naming the file and the fix.
Result<MachinePassword> machine_password(const MachineRequest& machine, int previous);

}  // namespace sentrik::host
