// --write-dos FILE.COM: a configured copy of the DOS program, with the
// owner label and a salted, iterated hash of a new password in its settings
// block.
#pragma once

#include <optional>
#include <string>

#include "host/settings/config_path.h"

namespace sentrik::host {

// What a copy for DOS is asked for.
struct DosCopyRequest {
  ConfigPath config;  // the settings file, whose owner label the copy greets by default
  std::string file;   // FILE.COM, the copy
  // --set-owner's label, as given, in place of the settings file's.
  std::optional<std::string> owner;
  bool until_match = false;  // the copy locks again after the alarm
};

// Returns the exit status. The file is written whole or not at all; an
// existing file there is replaced only if it is a Sentrik DOS program.
int write_dos(const DosCopyRequest& request);

}  // namespace sentrik::host
