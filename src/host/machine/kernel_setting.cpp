/*
 * Reads and writes one number in a /proc file, with the setting's name and path in each failure.
 * read_setting() gives the number as text, which write_setting() takes as it is. A write counts as
 * done only when open, write and close have all succeeded.
 */
#include "host/machine/kernel_setting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/retry.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

namespace {

constexpr size_t kMaxText = 256;  // four numbers and their blanks fit many times over

Failure setting_failure(const std::string& what, const KernelSetting& setting) {
  return system_failure(what + " " + setting.name + " (" + setting.path + ")");
}

}  // namespace

Result<std::string> read_setting(const KernelSetting& setting) {
  const UniqueFd fd(open(setting.path, O_RDONLY | O_CLOEXEC));
  if (!fd) return setting_failure("cannot read", setting);
  char text[kMaxText];
  const ssize_t got = retry_on_signal([&] { return read(fd.get(), text, sizeof text - 1); });
  if (got < 0) return setting_failure("cannot read", setting);
  const std::string all(text, static_cast<size_t>(got));
  // Of "4 4 1 7" only the leading "4" is kept. If the text is digits to its end, find_first_not_of
  // gives npos and substr takes it all.
  const size_t digits = all.find_first_not_of("0123456789");
  const std::string first = all.substr(0, digits);
  if (first.empty()) return failure(std::string(setting.name) + " (" + setting.path + ") holds no number");
  return first;
}

Result<void> write_setting(const KernelSetting& setting, const std::string& value) {
  UniqueFd fd(open(setting.path, O_WRONLY | O_CLOEXEC));
  if (!fd) return setting_failure("cannot change", setting);
  const std::string line = value + "\n";
  const ssize_t put = retry_on_signal([&] { return write(fd.get(), line.data(), line.size()); });
  // Starts as success and keeps the first failure; no early return, so that close() is reached and
  // checked too.
  Result<void> written;
  if (put < 0) {
    written = setting_failure("cannot change", setting);
  } else if (put != static_cast<ssize_t>(line.size())) {
    written = failure(std::string("cannot change ") + setting.name + " (" + setting.path + "): a short write");
  }
  // The kernel may refuse the value only here.
  if (fd.close() != 0 && written) written = setting_failure("cannot change", setting);
  return written;
}

}  // namespace sentrik::host
