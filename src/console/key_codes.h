// The few key codes the line editor acts on, as the BIOS keyboard gives them.
#pragma once

#include <cstdint>

#include "console/pc.h"

namespace sentrik::keys {

constexpr uint8_t character(KeyCode key) { return key & 0xFF; }
constexpr uint8_t scan_code(KeyCode key) { return key >> 8; }

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kFirstPrintable = 32;
constexpr uint8_t kLastPrintable = 126;
constexpr uint8_t kExtended = 0;
constexpr uint8_t kLeftArrowScan = 0x4B;

}  // namespace sentrik::keys
