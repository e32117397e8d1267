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

// How to point sentrik at another file, in the words of where this one came from.
std::string how_to_name_another_file(const ConfigPath& config);

}  // namespace sentrik::host
