// Whether the address space this process may have (RLIMIT_AS, as
// `ulimit -v` sets it) holds what a lock run takes while it checks a
// password: the hash's memory, a stack for each of the run's threads (the
// check's own, the tone ticks', the sound's), and the run's own screen and
// libraries. Proved before anything is shown: a limit that held the start
// but not a check would fault every check, and under a supervisor the lock
// would never open.
#pragma once

#include <cstddef>

#include "posix/result.h"

namespace sentrik::host {

struct RunNeeds {
  size_t check_bytes;  // what one check maps (the hash's memory)
  int threads;         // the run's threads beside its main one
};

// Nothing when the limit holds `needs` beside what is in use now; else how
// much the lock needs, and the limit.
Result<void> room_for_the_run(const RunNeeds& needs);

// The threads a run has beside its main one while it checks: the check's
// and the tone ticks', and the ALSA feeder's when the sound may go there.
int run_threads(bool sound_may_be_alsa);

}  // namespace sentrik::host
