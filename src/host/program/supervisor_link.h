// What a lock run is given by the supervisor that started it.
#pragma once

#include <sys/types.h>

#include "host/checks/attempt_record.h"

namespace sentrik::host {

// What a run tells through the link's pipe, a byte each.
constexpr char kShownByte = 'L';
constexpr char kWrongByte = 'W';
constexpr char kAlarmByte = 'A';

struct SupervisorLink {
  int report_fd;        // what the run tells the supervisor, a byte each
  pid_t supervisor;     // the parent; once it is gone, nobody holds the terminal but the run
  AttemptTally earlier; // the wrong passwords and alarms of the runs before this one
};

// Tells the supervisor that from now on a lock is shown: whatever happens
// to the runs, only the right password ends it.
void tell_shown(const SupervisorLink& link);

// Tells the supervisor of each wrong password and alarm as it happens, for
// the count after the unlock, which a later run gives. Quietly, if at all:
// the lock is on the screen.
class AttemptsToTheSupervisor final : public AttemptsTold {
 public:
  explicit AttemptsToTheSupervisor(const SupervisorLink& link) : fd_(link.report_fd) {}
  void wrong_password() override;
  void alarm_ran() override;

 private:
  int fd_;
};

// The supervisor has ended (killed outright): the run's end is the end.
bool supervisor_gone(const SupervisorLink& link);

}  // namespace sentrik::host
