/*
 * Each pass writes what is left and drops the part taken, so empty input succeeds without a write.
 */
#include "posix/write_all.h"

#include <unistd.h>

#include "posix/retry.h"

namespace sentrik {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = retry_on_signal([&] { return write(fd, bytes.data(), bytes.size()); });
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

}  // namespace sentrik
