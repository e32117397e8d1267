// The typed line. The caller owns the storage so that it can keep it out of
// swap; the core wipes it after every comparison.
#pragma once

#include <cstddef>

#include "console/text.h"

namespace sentrik {

struct EntryLine {
  static constexpr size_t kMaxEntry = 255;

  char chars[kMaxEntry];
  size_t length;

  Text text() const { return Text{chars, length}; }

  // Volatile stores, so that the compiler cannot drop them as dead.
  void wipe() {
    volatile char* p = chars;
    for (size_t i = 0; i < kMaxEntry; ++i) p[i] = 0;
    *static_cast<volatile size_t*>(&length) = 0;
  }
};

}  // namespace sentrik
