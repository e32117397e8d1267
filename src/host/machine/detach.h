// --detach: the caller gets its status as soon as the machine is locked (a
// suspend hook must not wait for the password), while the guard and its lock
// runs go on in a session of their own.
#pragma once

#include <optional>

#include "posix/unique_fd.h"

namespace sentrik::host {

class Detachment {
 public:
  Detachment() = default;
  Detachment(const Detachment&) = delete;
  Detachment& operator=(const Detachment&) = delete;

  // Forks. The caller waits in here and gets the status to end with: 0 once
  // the guard says the machine is locked, the guard's own status when it
  // ends before that (a refusal, say). The guard gets nullopt and goes on, in
  // a session of its own, out of reach of the caller's terminal.
  std::optional<int> split();
  // In the guard: the machine is locked; the caller may go. Once.
  void locked();

 private:
  UniqueFd tell_fd_;
};

}  // namespace sentrik::host
