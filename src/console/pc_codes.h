// The PC's codes as the lock uses them, named once for every layer: key
// codes as the BIOS keyboard gives them (character in the low byte, scan
// code in the high byte, character 0 for an extended key), the characters
// the prompt takes, and the text colours.
#pragma once

#include <cstdint>

#include "console/pc.h"

namespace sentrik {

namespace chars {
constexpr uint8_t kExtended = 0;  // the character of an extended key
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kFirstPrintable = 32;  // the blank
constexpr uint8_t kLastPrintable = 126;  // the tilde
constexpr uint8_t kDelete = 127;

constexpr bool printable(uint8_t c) { return c >= kFirstPrintable && c <= kLastPrintable; }
}  // namespace chars

namespace keys {
constexpr uint8_t character(KeyCode key) { return key & 0xFF; }
constexpr uint8_t scan_code(KeyCode key) { return key >> 8; }
constexpr KeyCode key(uint8_t scan, uint8_t character) {
  return static_cast<KeyCode>(scan << 8 | character);
}

constexpr KeyCode kEnter = key(0x1C, chars::kEnter);
constexpr KeyCode kBackspace = key(0x0E, chars::kBackspace);
constexpr KeyCode kEsc = key(0x01, chars::kEsc);
constexpr KeyCode kTab = key(0x0F, chars::kTab);
constexpr KeyCode kCtrlBackspace = key(0x0E, chars::kDelete);
constexpr KeyCode kCtrlC = key(0x2E, 3);
constexpr KeyCode kCtrlBreak = 0x0000;  // what the BIOS leaves for Ctrl+Break

constexpr KeyCode kUp = key(0x48, chars::kExtended);
constexpr KeyCode kDown = key(0x50, chars::kExtended);
constexpr KeyCode kLeft = key(0x4B, chars::kExtended);
constexpr KeyCode kRight = key(0x4D, chars::kExtended);
constexpr KeyCode kHome = key(0x47, chars::kExtended);
constexpr KeyCode kEnd = key(0x4F, chars::kExtended);
constexpr KeyCode kPageUp = key(0x49, chars::kExtended);
constexpr KeyCode kPageDown = key(0x51, chars::kExtended);
constexpr KeyCode kIns = key(0x52, chars::kExtended);
constexpr KeyCode kDel = key(0x53, chars::kExtended);
constexpr KeyCode kF1 = key(0x3B, chars::kExtended);
constexpr KeyCode kAltX = key(0x2D, chars::kExtended);
}  // namespace keys

// Foreground colours (bits 0-3 of a text attribute); the background stays
// black.
namespace colours {
constexpr uint8_t kReadable = 7;  // light grey
constexpr uint8_t kHidden = 0;    // black on black: stored, never seen
}  // namespace colours

}  // namespace sentrik
