// Where the settings file is: --config, else SENTRIK_CONFIG, else the XDG
// configuration folder. Where it came from is kept, so that a message can
// give the command that fixes this very file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "posix/result.h"

namespace sentrik::host {

enum class ConfigSource { kCommandLine, kEnvironment, kDefault };

struct ConfigPath {
  std::string path;
  ConfigSource source = ConfigSource::kDefault;
};

Result<ConfigPath> config_path(const std::optional<std::string>& from_command_line);

// The command line that runs `action` (e.g. "--set-password") on this same
// file, as the user would type it.
std::string sentrik_command(const ConfigPath& config, std::string_view action);

// The default settings file of the real user, from the password database's
// home folder (not HOME); empty when there is none.
std::string own_default_path();

// A settings file of the user's own other than `config`: the default place
// (XDG_CONFIG_HOME or HOME), else the one under the home folder of the
// password database; empty when both are this very file.
std::string another_own_place(const ConfigPath& config);

// Whether `config` names the default place, however it was given: the
// one place whose folders are made when missing.
bool in_default_place(const ConfigPath& config);

// `word` quoted for a POSIX shell when it holds anything but the harmless.
std::string shell_word(const std::string& word);

// How to point sentrik at another file, in the words of where this one came from.
std::string how_to_name_another_file(const ConfigPath& config);

}  // namespace sentrik::host
