#include "host/machine/machine_lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "posix/checked_file.h"
#include "posix/retry.h"

namespace sentrik::host {

namespace {

constexpr mode_t kLockFileMode = 0600;
constexpr size_t kMaxPidText = 32;
// A process id and its newline; more is not a lock file of ours.
constexpr size_t kMaxLockFile = 4096;

}  // namespace

Result<MachineLockFile> MachineLockFile::open() {
  Result<std::optional<CheckedFile>> file =
      open_checked(AT_FDCWD, kMachineLockFile, O_RDWR | O_CREAT | O_NOFOLLOW, kMaxLockFile,
                   std::string("the machine's lock file ") + kMachineLockFile, kLockFileMode);
  if (!file) return file.error();
  // O_CREAT: there is a file, unless it went again at once.
  if (!*file) return failure(std::string("the machine's lock file ") + kMachineLockFile + " went as it was made");
  return MachineLockFile((*file)->fd.release());
}

Result<bool> MachineLockFile::take() {
  const int taken = retry_on_signal([&] { return flock(fd_.get(), LOCK_EX | LOCK_NB); });
  if (taken == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return system_failure(std::string("cannot lock the machine's lock file ") + kMachineLockFile);
}

void MachineLockFile::name_holder(pid_t pid) {
  // Only for messages: a file that keeps the old number misleads nobody for long.
  const std::string text = std::to_string(pid) + "\n";
  if (ftruncate(fd_.get(), 0) == 0) (void)!pwrite(fd_.get(), text.data(), text.size(), 0);
}

std::optional<pid_t> MachineLockFile::holder() const {
  char text[kMaxPidText];
  const ssize_t got = pread(fd_.get(), text, sizeof text, 0);
  pid_t pid = 0;
  if (got <= 0) return std::nullopt;
  const auto [stop, error] = std::from_chars(text, text + got, pid);
  if (error != std::errc() || pid <= 0 || stop == text + got || *stop != '\n') return std::nullopt;
  return pid;
}

std::string MachineLockFile::holder_named() const {
  const std::string named = "sentrik --machine";
  const std::optional<pid_t> pid = holder();
  return pid ? named + " (pid " + std::to_string(*pid) + ")" : named;
}

// Closes only this process's descriptor. An explicit LOCK_UN in a forked run would also end the
// guard's lock, as both share one open file.
void MachineLockFile::leave() { fd_.reset(); }

}  // namespace sentrik::host
