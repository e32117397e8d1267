// The owner label of the greeting: UTF-8 in the settings file, PC character
// set bytes on the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/settings/config_path.h"
#include "host/settings/settings_text.h"
#include "lock/notice_screen.h"
#include "posix/result.h"

namespace sentrik::host {

// The label as code page 437 bytes, or why it cannot be shown.
Result<std::string> owner_label(std::string_view utf8);

// The login name, as the label when none is set; empty if it cannot be shown.
std::string default_owner_label();

// The label of the settings file's `values`; else the name of the account
// whose password opens the lock, when that is not the user's own; else the
// login name. Or why the file's label cannot be shown, with the fix.
Result<std::string> owner_for(const ConfigPath& config, const SettingsValues& values,
                              const std::optional<std::string>& account_user);

}  // namespace sentrik::host
