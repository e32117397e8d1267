/*
 * Picks the settings file's path from the first source that gives one. It only builds the name:
 * whether the file exists or can be read is not looked at.
 */
#include "host/config_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace sentrik::host {

namespace {

constexpr const char* kFileInConfigHome = "/sentrik/sentrik.conf";

// Unset and empty come out the same, so an empty variable falls through to the next source.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

ConfigPath config_path(const std::optional<std::string>& from_command_line) {
  // Taken as typed, even when relative.
  if (from_command_line) return {*from_command_line, ""};
  if (std::string file = environment("SENTRIK_CONFIG"); !file.empty()) return {file, ""};
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  if (std::string home = environment("XDG_CONFIG_HOME"); !home.empty() && home[0] == '/') {
    return {home + kFileInConfigHome, ""};
  }
  std::string home = environment("HOME");
  if (home.empty()) {
    // getpwuid gives null for a user without an account entry; the home folder is then left empty
    // and reported below.
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  if (home.empty()) {
    return {"", "no settings file: HOME is not set and the user has no home folder; use --config FILE"};
  }
  return {home + "/.config" + kFileInConfigHome, ""};
}

}  // namespace sentrik::host
