/*
 * Opens a path without blocking, examines the descriptor it got rather than the name, and later
 * reads it whole into memory. open_checked gives back a CheckedFile whose descriptor has
 * O_NONBLOCK cleared and whose `st` dates from the opening. read_checked starts at the
 * descriptor's current offset, so a second call on the same file finds only what is left.
 */
#include "posix/checked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/retry.h"

namespace sentrik {

std::string file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISREG(mode)) return "a regular file";
  return "not a file of any known kind";
}

Result<std::optional<CheckedFile>> open_checked(int at, const std::string& path, int flags, size_t max_bytes,
                                                const std::string& what, mode_t create_mode) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, and a device may
  // wait for its line; nothing is read before the checks below.
  UniqueFd fd(retry_on_signal(
      [&] { return openat(at, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create_mode); }));
  if (!fd) {
    // Absence is a success holding nullopt, not a failure; with O_CREAT it means that a folder in
    // the path is missing.
    if (errno == ENOENT) return std::optional<CheckedFile>();
    // ELOOP can also come from too many links along the path, so it is reported as a refused link
    // only when O_NOFOLLOW was asked for.
    if (errno == ELOOP && (flags & O_NOFOLLOW) != 0) return failure(what + " is a symbolic link, which is refused");
    return system_failure("cannot open " + what);
  }
  CheckedFile file{std::move(fd), {}};
  if (fstat(file.fd.get(), &file.st) != 0) return system_failure("cannot examine " + what);
  if (!S_ISREG(file.st.st_mode)) return failure(what + " is " + file_kind(file.st.st_mode) + ", not a regular file");
  if (static_cast<size_t>(file.st.st_size) > max_bytes) {
    return failure(what + " is too large (" + std::to_string(file.st.st_size) + " bytes; at most " +
                   std::to_string(max_bytes) + ")");
  }
  // A regular file never blocks; the flag goes, so that reads and writes are plain.
  const int status = fcntl(file.fd.get(), F_GETFL);
  if (status < 0 || fcntl(file.fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return system_failure("cannot use " + what);
  }
  return std::optional<CheckedFile>(std::move(file));
}

Result<std::string> read_checked(const CheckedFile& file, size_t max_bytes, const std::string& what) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = retry_on_signal([&] { return read(file.fd.get(), chunk, sizeof chunk); });
    if (got < 0) return system_failure("cannot read " + what);
    if (got == 0) return text;
    text.append(chunk, static_cast<size_t>(got));
    // The size seen at opening may be out of date, so the bound is tested after each chunk: with a
    // limit of 10000, a longer file is refused at the third full chunk, at 12288 bytes.
    if (text.size() > max_bytes) return failure(what + " is too large (more than " + std::to_string(max_bytes) + " bytes)");
  }
}

}  // namespace sentrik
