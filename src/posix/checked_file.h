// A file from outside opened as data: without blocking (a FIFO or a device
// does not hold the program), and kept only when it is a regular file within
// a size bound, checked on what was opened rather than on its name.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

#include "posix/result.h"
#include "posix/unique_fd.h"

namespace sentrik {

struct CheckedFile {
  UniqueFd fd;
  struct stat st;
};

// What a file of `mode` is, for a message: "a FIFO (named pipe)", "a folder".
std::string file_kind(mode_t mode);

// `path` (relative to the folder `at`, AT_FDCWD for none) opened with
// `flags` (O_RDONLY or O_RDWR, with O_NOFOLLOW, O_CREAT... as the caller
// needs; O_NONBLOCK, O_NOCTTY and O_CLOEXEC are added); nullopt when there
// is no such file. Refused when it is anything but a regular file, or
// larger than `max_bytes`; `what` names it in the reason ("the settings
// file /x").
Result<std::optional<CheckedFile>> open_checked(int at, const std::string& path, int flags, size_t max_bytes,
                                                const std::string& what, mode_t create_mode = 0600);

// The whole of a checked file, which may not have grown past `max_bytes`
// since it was opened.
Result<std::string> read_checked(const CheckedFile& file, size_t max_bytes, const std::string& what);

}  // namespace sentrik
