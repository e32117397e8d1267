// Locking this terminal: with no supervisor, the settings checked, the
// terminal taken, the lock run, the terminal given back; under one, a run
// of the request it was handed.
#pragma once

#include <termios.h>

#include "host/program/lock_request.h"
#include "host/program/supervisor_link.h"
#include "host/settings/config_path.h"

namespace sentrik::host {

// Whether `request` is a first run (no settings file, the lock's own
// password asked for) that nobody at hand may end by choosing the password:
// the lock was not typed at a shell's prompt (terminal::a_job_at_the_prompt),
// so a passer-by may be at the keyboard (tmux's lock-command, GNU screen's
// lock program, a script). Such a lock is one of --until-match: the
// account's password where PAM can check it, else a refusal that stays
// until a key.
bool first_run_with_nobody_to_ask(const LockRequest& request);

// A lock with no supervisor: the settings read and checked (the password
// chosen first, at a first run, by the owner at the keyboard, where the
// request lets it), the terminal checked, then the lock. Returns the exit
// status (see exit_status.h).
int lock_this_terminal(const LockRequest& request);

// How a lock run sits under its supervisor.
struct Supervised {
  SupervisorLink link;
  // Guarding a terminal: its modes before the supervisor's first run, by
  // which the run reads typed-ahead keys, and which it gives back when it
  // ends the lock. None for the machine's console, which its guard holds.
  const termios* found_modes;
};

// One lock of `lock` on the terminal of standard input and output, which
// was checked: the sound chosen, the terminal taken, the lock run. Without
// a supervisor the terminal is given back at every end; under one only
// after the right password or with the supervisor gone, and otherwise left
// held for its next run. Returns the exit status (see exit_status.h).
// The sound, the signals and the terminal are taken first, and any of them
// refused is a refusal; once the terminal is taken, whatever fails is a fault.
int lock_terminal(ReadyLock& lock, const Supervised* supervised = nullptr);

}  // namespace sentrik::host
