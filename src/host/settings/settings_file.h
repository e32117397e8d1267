// The settings file on disk: read with its safety checks, written whole and
// atomically with mode 0600.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/settings/config_path.h"
#include "host/settings/settings_text.h"
#include "posix/result.h"

namespace sentrik::host {

struct LoadedSettings {
  bool found;             // false: there is no file at all, which is no error
  SettingsValues values;  // when found
};

// Who besides its owner may have the file: for a password of the user's
// own, anyone may read it; for the machine's, no one.
enum class SettingsReaders { kAnyone, kOwnerOnly };

// The file's values, or why it is refused (naming the file, the reason and
// the fix): anything but a regular file is refused at once, unread.
Result<LoadedSettings> load_settings(const ConfigPath& config,
                                     SettingsReaders readers = SettingsReaders::kAnyone);

struct Setting {
  std::string_view key, value;
  bool removed = false;  // the key's line goes, and its default counts
};
// The settings to change, worked out from the values the file holds now.
using SettingChanges = std::function<std::vector<Setting>(const SettingsValues& now)>;

// Makes the changes in the file (made, with its folder, if missing), all in
// one write. A symbolic link keeps pointing at the file it names, which is
// rewritten. Refused where a folder or link on the way is another user's
// (neither root's nor this user's), saying which.
Result<void> store_settings(const ConfigPath& config, const SettingChanges& changes);
// Why store_settings would refuse before it writes (a folder at the path, a
// missing folder but for the default place, the way there, the file there),
// or nothing; it changes nothing, so that a slip costs no typing.
Result<void> settings_can_be_stored(const ConfigPath& config);
// Sets `key` to `value` in the file, as store_settings does.
Result<void> store_setting(const ConfigPath& config, std::string_view key, std::string_view value);

}  // namespace sentrik::host
