#include "posix/read_line.h"

#include <unistd.h>

#include "posix/retry.h"

namespace sentrik {

bool read_line(int fd, char* line, size_t capacity, size_t& length) {
  length = 0;
  bool any = false;
  char c = 0;
  for (;;) {
    if (retry_on_signal([&] { return read(fd, &c, 1); }) <= 0) break;
    any = true;
    if (c == '\n') break;
    if (length < capacity) line[length++] = c;
  }
  c = 0;  // it may have held a byte of a secret
  return any;
}

}  // namespace sentrik
