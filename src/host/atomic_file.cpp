/*
 * Writes the bytes to a temporary file in the target's own folder, syncs it and renames it over
 * the target, so that a reader finds either the old content or the new; a failure up to the rename
 * removes the temporary file.
 */
#include "host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "posix/write_all.h"

namespace sentrik::host {

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/name" the slash is at 0, and cutting there would give an empty path.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result<void> write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());  // mode 0600 until fchmod
  if (fd < 0) return system_failure("cannot make a new file beside " + path);
  Result<void> written;
  if (fchmod(fd, mode) != 0 || !write_all(fd, bytes) || fsync(fd) != 0) {
    written = system_failure("cannot write the new file " + temporary);
  }
  // Closed even after a failed write, so that the descriptor does not leak; the first error is the
  // one kept.
  if (close(fd) != 0 && written) written = system_failure("cannot write the new file " + temporary);
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    written = system_failure("cannot put the new file in place of " + path);
  }
  if (!written) {
    unlink(temporary.c_str());
    return written;
  }
  // The rename itself is made durable by syncing the folder; at best, since
  // the new file is in place either way.
  if (const int dir = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace sentrik::host
