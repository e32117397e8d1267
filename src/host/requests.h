// What each action below main is asked for, made of the command line here
// at the top: no wing sees the command line itself.
#pragma once

#include "host/cli.h"
#include "host/machine/machine_request.h"
#include "host/program/lock_request.h"
#include "host/program/write_dos.h"
#include "host/settings/config_path.h"

namespace sentrik::host {

// What `options` ask of a lock with the settings file `config`.
LockRequest lock_request_of(const ConfigPath& config, const Options& options);

// What `options` ask of --machine; with --follow-logind, the command line
// of the detached lock it starts (command_line_of, so that it is the same
// lock).
MachineRequest machine_request_of(const Options& options);

// What `options` ask of --write-dos, with the settings file `config`.
DosCopyRequest dos_copy_request_of(const ConfigPath& config, const Options& options);

}  // namespace sentrik::host
