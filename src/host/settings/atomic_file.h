// A file written whole or not at all: a new file beside it, written, synced
// and renamed over it, the folder synced after, so that nobody ever reads
// half of it and a crash leaves the old one or the new one.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "posix/result.h"

namespace sentrik::host {

// `path`'s folder must exist. The new file has `mode`.
Result<void> write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode);

// The same for the file `name` in the open folder `folder`, which stays the
// one written in whatever is renamed meanwhile; `shown` names it in messages.
Result<void> write_file_atomically_at(int folder, const std::string& name, const std::string& shown,
                                      std::string_view bytes, mode_t mode);

// The folder part of `path`: "." for a bare name.
std::string folder_of(const std::string& path);

}  // namespace sentrik::host
