#include "host/machine/machine_lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace sentrik::host {

namespace {

constexpr mode_t kLockFileMode = 0600;
constexpr size_t kMaxPidText = 32;

}  // namespace

Result<MachineLockFile> MachineLockFile::open() {
  const int fd = ::open(kMachineLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kLockFileMode);
  if (fd < 0) return system_failure(std::string("cannot open the machine's lock file ") + kMachineLockFile);
  return MachineLockFile(fd);
}

MachineLockFile::MachineLockFile(MachineLockFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Result<bool> MachineLockFile::take() {
  int taken;
  do {
    taken = flock(fd_, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return system_failure(std::string("cannot lock the machine's lock file ") + kMachineLockFile);
}

void MachineLockFile::name_holder(pid_t pid) {
  // Only for messages: a file that keeps the old number misleads nobody for long.
  const std::string text = std::to_string(pid) + "\n";
  if (ftruncate(fd_, 0) == 0) (void)!pwrite(fd_, text.data(), text.size(), 0);
}

std::string MachineLockFile::holder_named() const {
  const std::string named = "sentrik --machine";
  char text[kMaxPidText];
  const ssize_t got = pread(fd_, text, sizeof text, 0);
  pid_t pid = 0;
  if (got <= 0) return named;
  const auto [stop, error] = std::from_chars(text, text + got, pid);
  if (error != std::errc() || pid <= 0 || stop == text + got || *stop != '\n') return named;
  return named + " (pid " + std::to_string(pid) + ")";
}

void MachineLockFile::leave() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace sentrik::host
