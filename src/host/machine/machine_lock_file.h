// The machine's lock file under /run: whoever holds it (flock) holds the
// machine. The guard of --machine takes it before anything else and holds it
// for as long as it holds the machine, so that a second --machine is refused
// at once and --release can tell a guard alive from one that was killed. It
// holds its holder's process id, for messages, and is never removed: a lock
// file removed and made again could be held by two at once.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "posix/result.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

constexpr const char* kMachineLockFile = "/run/sentrik-machine.lock";

class MachineLockFile {
 public:
  // Opened, and made if missing; or why not (anything but a regular file
  // is refused at once).
  static Result<MachineLockFile> open();
  MachineLockFile(MachineLockFile&&) noexcept = default;
  MachineLockFile& operator=(MachineLockFile&&) = delete;

  // Taken now and held until this process and its children have closed it;
  // false while another process holds it.
  Result<bool> take();
  // Its holder from now on is process `pid`.
  void name_holder(pid_t pid);
  // The process id its last holder wrote, if it holds one.
  std::optional<pid_t> holder() const;
  // Its last holder, for messages: "sentrik --machine (pid 4711)".
  std::string holder_named() const;
  // Closed here, without letting go of the lock for the others that share it:
  // in a lock run, so that the lock ends with the guard, not with its run.
  void leave();

 private:
  explicit MachineLockFile(int fd) : fd_(fd) {}

  UniqueFd fd_;
};

}  // namespace sentrik::host
