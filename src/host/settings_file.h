// The settings file on disk: read with its safety checks, written whole and
// atomically with mode 0600.
#pragma once

#include <string>

#include "host/config_path.h"
#include "host/settings_text.h"

namespace sentrik::host {

struct LoadedSettings {
  enum class Status { kLoaded, kMissing, kRefused };
  Status status;
  SettingsValues values;  // when loaded
  std::string text;       // the file as read, when loaded
  std::string error;      // when refused: names the file, the reason and the fix
};

LoadedSettings load_settings(const ConfigPath& config);

// Sets `key` to `value` in the file (made, with its folder, if missing). A
// symbolic link keeps pointing at the file it names, which is rewritten.
// Returns why it could not, or an empty string.
std::string store_setting(const ConfigPath& config, std::string_view key, std::string_view value);

}  // namespace sentrik::host
