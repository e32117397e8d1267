// The DOS program that the build made (SENTRIK.COM, no password set),
// carried inside this program, and the configured copies made from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/settings_block.h"
#include "posix/result.h"

namespace sentrik::host {

std::string_view unconfigured_dos_image();

// Where the settings block starts in `image`: its magic tag must be there
// exactly once. npos when it is not a Sentrik DOS program.
size_t find_settings_block(std::string_view image);

struct DosCopySettings {
  std::string_view owner_cp437;  // at most dos::kMaxOwner bytes
  std::string_view password;
  const uint8_t* salt;           // dos::kSaltSize bytes
  uint32_t iterations;
  bool until_match = false;      // a fresh lock after the alarm, never an end
};

// The configured copy of `image`, sealed with its image check, or why it
// cannot be made.
Result<std::string> configure_dos_image(std::string_view image, const DosCopySettings& settings);

}  // namespace sentrik::host
