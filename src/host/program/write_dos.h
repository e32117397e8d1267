// --write-dos FILE.COM: a configured copy of the DOS program, with the
// owner label and a salted, iterated hash of a new password in its settings
// block.
#pragma once

#include "host/program/cli.h"
#include "host/settings/config_path.h"

namespace sentrik::host {

// Returns the exit status. The file is written whole or not at all; an
// existing file there is replaced only if it is a Sentrik DOS program.
int write_dos(const ConfigPath& config, const Options& options);

}  // namespace sentrik::host
