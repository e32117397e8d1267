/*
 * Lets one guard at a time hold the machine, through an exclusive flock that the kernel drops when
 * the last descriptor of that open file closes, even after a kill. The pid written inside decides
 * nothing.
 */
#include "host/machine/machine_lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "posix/retry.h"

namespace sentrik::host {

namespace {

constexpr mode_t kLockFileMode = 0600;
constexpr size_t kMaxPidText = 32;

}  // namespace

Result<MachineLockFile> MachineLockFile::open() {
  // No O_TRUNC: a guard that is then refused still reads the holder's pid from here.
  const int fd = ::open(kMachineLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kLockFileMode);
  if (fd < 0) return system_failure(std::string("cannot open the machine's lock file ") + kMachineLockFile);
  return MachineLockFile(fd);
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

std::string MachineLockFile::holder_named() const {
  const std::string named = "sentrik --machine";
  char text[kMaxPidText];
  const ssize_t got = pread(fd_.get(), text, sizeof text, 0);
  pid_t pid = 0;
  if (got <= 0) return named;
  const auto [stop, error] = std::from_chars(text, text + got, pid);
  // The newline proves the number is whole: "1234\n" names pid 1234, while "1234" alone gives the
  // plain name.
  if (error != std::errc() || pid <= 0 || stop == text + got || *stop != '\n') return named;
  return named + " (pid " + std::to_string(pid) + ")";
}

// Closes only this process's descriptor. An explicit LOCK_UN in a forked run would also end the
// guard's lock, as both share one open file.
void MachineLockFile::leave() { fd_.reset(); }

}  // namespace sentrik::host
