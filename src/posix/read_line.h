// One line read from a descriptor a byte at a time, so nothing after its
// newline is taken from whoever reads next.
#pragma once

#include <cstddef>

namespace sentrik {

// Reads up to a newline (not kept) or the end of input into `line`; bytes
// past `capacity` are read and dropped. Sets `length`; false at the end of
// input (or an error) before any byte.
bool read_line(int fd, char* line, size_t capacity, size_t& length);

}  // namespace sentrik
