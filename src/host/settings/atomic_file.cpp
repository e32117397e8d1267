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
  const std::string folder = folder_of(path);
  const UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return system_failure("cannot make a new file beside " + path);
  const size_t slash = path.rfind('/');
  return write_file_atomically_at(dir.get(), slash == std::string::npos ? path : path.substr(slash + 1), path, bytes,
                                  mode);
}

Result<void> write_file_atomically_at(int folder, const std::string& name, const std::string& shown,
                                      std::string_view bytes, mode_t mode) {
  // mkstemp's way, in the folder held rather than at a path.
  constexpr int kTries = 100;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string temporary;
  UniqueFd fd;
  for (int i = 0; i < kTries && !fd; ++i) {
    unsigned char noise[6];
    if (getentropy(noise, sizeof noise) != 0) return system_failure("cannot make a new file beside " + shown);
    temporary = name + ".";
    for (unsigned char n : noise) temporary += kLetters[n % (sizeof kLetters - 1)];
    fd.reset(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) return system_failure("cannot make a new file beside " + shown);
  const std::string temporary_shown = folder_of(shown) + "/" + temporary;
  Result<void> written;
  if (fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), bytes) || fsync(fd.get()) != 0) {
    written = system_failure("cannot write the new file " + temporary_shown);
  }
  if (fd.close() != 0 && written) written = system_failure("cannot write the new file " + temporary_shown);
  if (written && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    written = system_failure("cannot put the new file in place of " + shown);
  }
  if (!written) {
    unlinkat(folder, temporary.c_str(), 0);
    return written;
  }
  // The rename itself is made durable by syncing the folder; at best, since
  // the new file is in place either way.
  fsync(folder);
  return {};
}

}  // namespace sentrik::host
