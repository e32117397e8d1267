// The signals of a lock run. SIGTERM, SIGHUP and SIGWINCH are written, one
// byte each, to a pipe that the terminal's wait reads, so that they are
// handled on the lock's thread; SIGINT, SIGQUIT and SIGTSTP are ignored.
#pragma once

#include <string>

namespace sentrik::host {

struct LockSignals {
  int fd;             // the pipe's read end, or -1
  std::string error;  // when it could not be set up
};

LockSignals catch_lock_signals();

}  // namespace sentrik::host
