#include "terminal/key_map.h"

#include <curses.h>

#include <cstdint>

namespace sentrik::terminal {

namespace {

constexpr KeyCode key(uint8_t scan, uint8_t character) {
  return static_cast<KeyCode>(scan << 8 | character);
}

// Scan codes of the US keyboard for printable ASCII 32-126, shifted or not.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

constexpr KeyCode kBackspace = key(0x0E, 0x08);
constexpr KeyCode kTab = key(0x0F, 0x09);
constexpr KeyCode kEnter = key(0x1C, 0x0D);
constexpr KeyCode kEsc = key(0x01, 0x1B);

// Control codes 0-31 as Ctrl and a key of the US keyboard give them; those
// with a key of their own (Tab, Enter, Esc, Backspace) take that key's code.
KeyCode control_key(uint8_t code) {
  switch (code) {
    case 0x08: return kBackspace;
    case 0x09: return kTab;
    case 0x0D: return kEnter;
    case 0x1B: return kEsc;
    case 0x00: return key(0x03, 0x00);  // Ctrl+2
    case 0x1C: return key(0x2B, 0x1C);  // Ctrl+backslash
    case 0x1D: return key(0x1B, 0x1D);  // Ctrl+]
    case 0x1E: return key(0x07, 0x1E);  // Ctrl+6
    case 0x1F: return key(0x0C, 0x1F);  // Ctrl+-
    default:   return key(kPrintableScan['a' + code - 1 - 32], code);  // Ctrl+letter
  }
}

struct KeypadKey {
  int ncurses;
  KeyCode pc;
};

constexpr uint8_t kF1Scan = 0x3B;       // F1-F10 run 3Bh-44h
constexpr uint8_t kShiftF1Scan = 0x54;  // Shift+F1-F10 (F13-F22 here) run 54h-5Dh

constexpr KeypadKey kKeypad[] = {
    {KEY_UP, key(0x48, 0)},       {KEY_DOWN, key(0x50, 0)},
    {KEY_LEFT, key(0x4B, 0)},     {KEY_RIGHT, key(0x4D, 0)},
    {KEY_HOME, key(0x47, 0)},     {KEY_END, key(0x4F, 0)},
    {KEY_PPAGE, key(0x49, 0)},    {KEY_NPAGE, key(0x51, 0)},
    {KEY_IC, key(0x52, 0)},       {KEY_DC, key(0x53, 0)},
    {KEY_BACKSPACE, kBackspace},  {KEY_ENTER, kEnter},
    {KEY_BTAB, key(0x0F, 0)},     // Shift+Tab
    {KEY_F(11), key(0x85, 0)},    {KEY_F(12), key(0x86, 0)},
    {KEY_F(23), key(0x87, 0)},    {KEY_F(24), key(0x88, 0)},  // Shift+F11, F12
    {KEY_A1, key(0x47, 0)},       {KEY_A3, key(0x49, 0)},  // keypad corners
    {KEY_C1, key(0x4F, 0)},       {KEY_C3, key(0x51, 0)},
    {KEY_B2, key(0x4C, 0)},       // keypad 5
};

// A key code no PC keyboard gives: scan code 0 and the byte itself.
constexpr KeyCode foreign_byte(int byte) { return key(0x00, static_cast<uint8_t>(byte)); }

}  // namespace

std::optional<KeyCode> pc_key(int k) {
  if (k >= 0 && k < 32) return control_key(static_cast<uint8_t>(k));
  if (k >= 32 && k <= 126) return key(kPrintableScan[k - 32], static_cast<uint8_t>(k));
  if (k == 127) return kBackspace;  // what most terminals send for Backspace
  if (k > 127 && k <= 255) return foreign_byte(k);
  if (k >= KEY_F(1) && k <= KEY_F(10)) return key(static_cast<uint8_t>(kF1Scan + k - KEY_F(1)), 0);
  if (k >= KEY_F(13) && k <= KEY_F(22)) {
    return key(static_cast<uint8_t>(kShiftF1Scan + k - KEY_F(13)), 0);
  }
  for (const KeypadKey& entry : kKeypad) {
    if (entry.ncurses == k) return entry.pc;
  }
  return std::nullopt;
}

}  // namespace sentrik::terminal
