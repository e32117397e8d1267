// What a lock run is given by the supervisor that started it.
#pragma once

#include <sys/types.h>

namespace sentrik::host {

struct SupervisorLink {
  int shown_fd;       // written once, just before the run takes the terminal
  pid_t supervisor;   // the parent; once it is gone, nobody holds the terminal but the run
};

// Tells the supervisor that from now on a lock is shown: whatever happens
// to the runs, only the right password ends it.
void tell_shown(const SupervisorLink& link);

// The supervisor has ended (killed outright): the run's end is the end.
bool supervisor_gone(const SupervisorLink& link);

}  // namespace sentrik::host
