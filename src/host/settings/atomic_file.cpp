/*
 * Writes the bytes to a uniquely named temporary file and renames it over the target as the last
 * step that can fail. Until then each failure removes the temporary file and leaves the target as
 * it was.
 */
#include "host/settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace sentrik::host {

// "/a" gives "/", not an empty string, and "a/b" gives "a".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result<void> write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode) {
  // In the same folder as the target, because rename cannot cross file systems.
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(mkstemp(temporary.data()));  // mode 0600 until fchmod
  if (!fd) return system_failure("cannot make a new file beside " + path);
  Result<void> written;
  if (fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), bytes) || fsync(fd.get()) != 0) {
    written = system_failure("cannot write the new file " + temporary);
  }
  // An earlier failure keeps its own message; close is called in either case.
  if (fd.close() != 0 && written) written = system_failure("cannot write the new file " + temporary);
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    written = system_failure("cannot put the new file in place of " + path);
  }
  if (!written) {
    unlink(temporary.c_str());
    return written;
  }
  // The rename itself is made durable by syncing the folder; at best, since
  // the new file is in place either way.
  if (const UniqueFd dir(open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) {
    fsync(dir.get());
  }
  return {};
}

}  // namespace sentrik::host
