#include "host/program/supervisor_link.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sentrik::host {

namespace {

// A byte to the supervisor, or nothing: the pipe does not block, and a lost
// byte only makes the count after the unlock short.
void tell_quietly(int fd, char byte) { (void)!write(fd, &byte, 1); }

}  // namespace

void tell_shown(const SupervisorLink& link) {
  if (write(link.report_fd, &kShownByte, 1) != 1) {
    std::fprintf(stderr, "sentrik: could not tell the supervisor the lock is shown: %s\n", std::strerror(errno));
  }
}

void AttemptsToTheSupervisor::wrong_password() { tell_quietly(fd_, kWrongByte); }

void AttemptsToTheSupervisor::alarm_ran() { tell_quietly(fd_, kAlarmByte); }

bool supervisor_gone(const SupervisorLink& link) { return getppid() != link.supervisor; }

}  // namespace sentrik::host
