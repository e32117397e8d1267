// The settings file on disk: read with its safety checks, written whole and
// atomically with mode 0600.
#pragma once

#include <string>

#include "host/config_path.h"
#include "host/settings_text.h"
#include "terminal/result.h"

namespace sentrik::host {

struct LoadedSettings {
  bool found;             // false: there is no file at all, which is no error
  SettingsValues values;  // when found
};

// Who besides its owner may have the file: for a password of the user's
// own, anyone may read it; for the machine's, no one.
enum class SettingsReaders { kAnyone, kOwnerOnly };

// The file's values, or why it is refused (naming the file, the reason and
// the fix).
Result<LoadedSettings> load_settings(const ConfigPath& config,
                                     SettingsReaders readers = SettingsReaders::kAnyone);

// Sets `key` to `value` in the file (made, with its folder, if missing). A
// symbolic link keeps pointing at the file it names, which is rewritten.
Result<void> store_setting(const ConfigPath& config, std::string_view key, std::string_view value);

}  // namespace sentrik::host
