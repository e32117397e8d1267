#include "dos/environment.h"

#include <cstdint>

#include "dos/bios.h"

namespace sentrik::dos {

namespace {
constexpr uint16_t kPspEnvironment = 0x2C;  // in the PSP, which a .COM program's CS is
constexpr uint16_t kEnvironmentSize = 32768;  // DOS's own limit
}  // namespace

EnvironmentValue environment_value(const char* name) {
  const uint16_t segment = bios::far_load16(bios::code_segment(), kPspEnvironment);
  if (segment == 0) return {false, 0};
  uint16_t at = 0;
  while (at < kEnvironmentSize && bios::far_load8(segment, at) != 0) {
    uint16_t i = 0;
    while (name[i] != 0 && bios::far_load8(segment, at + i) == static_cast<uint8_t>(name[i])) ++i;
    if (name[i] == 0 && bios::far_load8(segment, at + i) == '=') {
      return {true, static_cast<char>(bios::far_load8(segment, at + i + 1))};
    }
    while (at < kEnvironmentSize && bios::far_load8(segment, at) != 0) ++at;
    ++at;
  }
  return {false, 0};
}

}  // namespace sentrik::dos
