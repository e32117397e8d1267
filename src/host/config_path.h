// Where the settings file is: --config, else SENTRIK_CONFIG, else the XDG
// configuration folder.
#pragma once

#include <optional>
#include <string>

namespace sentrik::host {

struct ConfigPath {
  std::string path;   // empty when no place could be found
  std::string error;  // why, then
};

ConfigPath config_path(const std::optional<std::string>& from_command_line);

}  // namespace sentrik::host
