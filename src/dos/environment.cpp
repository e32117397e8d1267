#include "dos/environment.h"

#include <cstdint>

#include "dos/bios.h"

namespace sentrik::dos {

namespace {
constexpr uint16_t kPspEnvironment = 0x2C;  // in the PSP, which a .COM program's CS is
constexpr uint16_t kEnvironmentSize = 32768;  // DOS's own limit
}  // namespace

// One pass over the strings, each byte read once: the name is matched from
// the start of each string, up to the "=" after it.
EnvironmentValue environment_value(const char* name) {
  const uint16_t segment = bios::far_load16(bios::code_segment(), kPspEnvironment);
  if (segment == 0) return {false, 0};
  bool matching = true;  // this string's start is the name so far
  uint16_t matched = 0;
  for (uint16_t at = 0; at < kEnvironmentSize; ++at) {
    const char c = static_cast<char>(bios::far_load8(segment, at));
    if (c == 0) {
      if (matching && matched == 0) break;  // an empty string ends them
      matching = true;
      matched = 0;
    } else if (matching) {
      if (name[matched] == 0 && c == '=') {
        if (at + 1 == kEnvironmentSize) break;
        return {true, static_cast<char>(bios::far_load8(segment, at + 1))};
      }
      matching = name[matched] == c;
      ++matched;
    }
  }
  return {false, 0};
}

}  // namespace sentrik::dos
