// The way to a file that this user writes: resolved once, component by
// component, each folder and link checked on what was opened, so that what
// is read and what is written are the same file whatever is swapped
// meanwhile. As ssh's strict modes have it, every folder and link on the way
// belongs to root or to this user, and no other user can change a folder on
// it; a link another user controls could point the write anywhere (root's
// write among them).
#pragma once

#include <sys/stat.h>

#include <string>

#include "posix/result.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

struct OwnedWay {
  UniqueFd folder;    // the folder the file is in (or goes in), held open
  std::string name;   // the file's name in it, never a link
  std::string shown;  // the file's path at the end of its links, for messages
  // With WayMissing::kEndsIt, the folder the file would be in where it, or
  // one above it, is missing (the folder mkdir -p would make); else empty.
  std::string missing_folder;
};

// What a missing folder does: made (mode 0700) and walked on; or the end
// of the way, for a check that changes nothing (`name` is then the folder's).
enum class WayMissing { kMade, kEndsIt };

// The way to `path`, links followed to the file they end at; or which part
// of it is refused, and why.
Result<OwnedWay> owned_way(const std::string& path, WayMissing missing = WayMissing::kMade);

// Why the folder, link or file `shown`, as opened (`st`), may not be on the
// way: another user's, or a folder others can change; or nothing.
Result<void> check_way_part(const struct stat& st, const std::string& shown);

}  // namespace sentrik::host
