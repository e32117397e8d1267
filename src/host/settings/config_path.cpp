#include "host/settings/config_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace sentrik::host {

namespace {

constexpr const char* kFileInConfigHome = "/sentrik/sentrik.conf";
constexpr const char* kVariable = "SENTRIK_CONFIG";

// Keeps an unset variable (nothing) apart from one set to an empty string, which config_path
// treats differently for SENTRIK_CONFIG.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

// Quoted for a POSIX shell when it holds anything but the harmless.
std::string shell_word(const std::string& word) {
  // An empty word is quoted too, as '', or it would vanish from the command.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_-./+=:@%,") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string own_default_path() {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return {};
  return std::string(user->pw_dir) + "/.config" + kFileInConfigHome;
}

namespace {

// The XDG place: from XDG_CONFIG_HOME, else HOME, else the password database.
Result<std::string> default_place() {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  if (const std::string home = environment("XDG_CONFIG_HOME").value_or(""); !home.empty() && home[0] == '/') {
    return home + kFileInConfigHome;
  }
  std::string home = environment("HOME").value_or("");
  if (home.empty()) {
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  if (home.empty()) {
    return failure("no settings file: HOME is not set and the user has no home folder; use --config FILE");
  }
  return home + "/.config" + kFileInConfigHome;
}

}  // namespace

Result<ConfigPath> config_path(const std::optional<std::string>& from_command_line) {
  if (from_command_line) return ConfigPath{*from_command_line, ConfigSource::kCommandLine};
  if (const std::optional<std::string> file = environment(kVariable)) {
    if (file->empty()) {
      return failure(std::string(kVariable) + " is set but empty; name a settings file in it or unset it");
    }
    return ConfigPath{*file, ConfigSource::kEnvironment};
  }
  const Result<std::string> place = default_place();
  if (!place) return place.error();
  return ConfigPath{*place, ConfigSource::kDefault};
}

std::string another_own_place(const ConfigPath& config) {
  const Result<std::string> place = default_place();
  if (place && *place != config.path) return *place;
  const std::string own = own_default_path();
  return own != config.path ? own : std::string();
}

bool in_default_place(const ConfigPath& config) {
  if (config.source == ConfigSource::kDefault || config.path == own_default_path()) return true;
  const Result<std::string> place = default_place();
  return place && *place == config.path;
}

std::string sentrik_command(const ConfigPath& config, std::string_view action) {
  std::string command = "sentrik ";
  // Only a path from --config has to be repeated; the other sources are looked up again on the
  // next run.
  if (config.source == ConfigSource::kCommandLine) command += "--config " + shell_word(config.path) + " ";
  return command + std::string(action);
}

std::string how_to_name_another_file(const ConfigPath& config) {
  switch (config.source) {
    case ConfigSource::kCommandLine: return "give --config a settings file";
    case ConfigSource::kEnvironment: return std::string("point ") + kVariable + " at a settings file";
    case ConfigSource::kDefault: break;
  }
  return "move it away, or name another file with --config";
}

}  // namespace sentrik::host
