// Bytes from outside (a bus peer's string, say) made safe for a log line:
// controls and every byte outside printable ASCII escaped, the length bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sentrik {

// Enough for any session id, seat or bus name that is not a forgery.
constexpr size_t kMostShownBytes = 64;

// `bytes` with a backslash as "\\" and each byte that is not printable
// ASCII (C0, DEL, C1, anything above) as "\xNN"; past `most` bytes, cut,
// with "..." and the whole length.
std::string printable(std::string_view bytes, size_t most = kMostShownBytes);

}  // namespace sentrik
