// What --machine is asked for, made of the command line above this wing:
// whose password opens the machine, the lock's check and sound, and which
// of its commands runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/program/lock_request.h"

namespace sentrik::host {

struct MachineRequest {
  // --config FILE: the root settings file whose password opens the machine,
  // whoever is at the console; none: the account of the user at it, else
  // the machine's own settings file (machine_password.h).
  std::optional<std::string> config;
  // The check asked for, the sound and what is said; its settings file and
  // its first password are the machine's own, chosen by the guard.
  LockRequest lock;
  bool detach = false;         // end as soon as the machine is locked
  bool release = false;        // give back what a killed guard took
  bool follow_logind = false;  // lock whenever logind asks
  // With follow_logind: the command line of the lock it starts at each of
  // logind's Locks, the same lock detached; its first word is replaced by
  // the program's own file.
  std::vector<std::string> detached_lock;
};

}  // namespace sentrik::host
