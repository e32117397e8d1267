#include "host/machine/kernel_setting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sentrik::host {

namespace {

constexpr size_t kMaxText = 256;  // four numbers and their blanks fit many times over

Failure setting_failure(const std::string& what, const KernelSetting& setting) {
  return system_failure(what + " " + setting.name + " (" + setting.path + ")");
}

}  // namespace

Result<std::string> read_setting(const KernelSetting& setting) {
  const int fd = open(setting.path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return setting_failure("cannot read", setting);
  char text[kMaxText];
  ssize_t got;
  do {
    got = read(fd, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const Failure unreadable = setting_failure("cannot read", setting);
    close(fd);
    return unreadable;
  }
  close(fd);
  const std::string all(text, static_cast<size_t>(got));
  const size_t digits = all.find_first_not_of("0123456789");
  const std::string first = all.substr(0, digits);
  if (first.empty()) return failure(std::string(setting.name) + " (" + setting.path + ") holds no number");
  return first;
}

Result<void> write_setting(const KernelSetting& setting, const std::string& value) {
  const int fd = open(setting.path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return setting_failure("cannot change", setting);
  const std::string line = value + "\n";
  ssize_t put;
  do {
    put = write(fd, line.data(), line.size());
  } while (put < 0 && errno == EINTR);
  Result<void> written;
  if (put < 0) {
    written = setting_failure("cannot change", setting);
  } else if (put != static_cast<ssize_t>(line.size())) {
    written = failure(std::string("cannot change ") + setting.name + " (" + setting.path + "): a short write");
  }
  if (close(fd) != 0 && written) written = setting_failure("cannot change", setting);
  return written;
}

}  // namespace sentrik::host
