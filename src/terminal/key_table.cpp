#include "terminal/key_table.h"

#include "console/pc_codes.h"

namespace sentrik::terminal {

namespace {

using keys::key;
using keys::kBackspace;
using keys::kEnter;
using keys::kTab;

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

constexpr uint8_t printable_scan(char c) { return kPrintableScan[c - ' ']; }

constexpr KeyCode kShiftTab = key(0x0F, 0x00);
constexpr uint8_t kLineFeed = '\n';

// Control codes 0-31 as Ctrl and a key of the US keyboard give them; those
// with a key of their own (Tab, Enter, Esc, Backspace) take that key's code.
// LF is Enter too: Ctrl+J ends the line in raw mode, as in a shell, and
// tmux sends it for the keypad's Enter.
KeyCode control_key(uint8_t code) {
  switch (code) {
    case chars::kBackspace: return kBackspace;
    case chars::kTab: return kTab;
    case chars::kEnter:
    case kLineFeed: return kEnter;
    case chars::kEsc: return keys::kEsc;
    case 0x00: return key(0x03, 0x00);  // Ctrl+2
    case 0x1C: return key(0x2B, 0x1C);  // Ctrl+backslash
    case 0x1D: return key(0x1B, 0x1D);  // Ctrl+]
    case 0x1E: return key(0x07, 0x1E);  // Ctrl+6
    case 0x1F: return key(0x0C, 0x1F);  // Ctrl+-
    default:   return key(printable_scan(static_cast<char>('a' + code - 1)), code);  // Ctrl+letter
  }
}

// A key without a character: its scan code alone, and with Shift, Ctrl or
// Alt held; 0 where the PC gives no code for that combination.
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};

// The grey keys: with Shift the PC gives the plain key's code.
constexpr ExtendedKey grey(KeyCode plain, uint8_t ctrl, uint8_t alt) {
  return {keys::scan_code(plain), keys::scan_code(plain), ctrl, alt};
}

constexpr ExtendedKey kUp = grey(keys::kUp, 0x8D, 0x98);
constexpr ExtendedKey kDown = grey(keys::kDown, 0x91, 0xA0);
constexpr ExtendedKey kRight = grey(keys::kRight, 0x74, 0x9D);
constexpr ExtendedKey kLeft = grey(keys::kLeft, 0x73, 0x9B);
constexpr ExtendedKey kHome = grey(keys::kHome, 0x77, 0x97);
constexpr ExtendedKey kEnd = grey(keys::kEnd, 0x75, 0x9F);
constexpr ExtendedKey kPageUp = grey(keys::kPageUp, 0x84, 0x99);
constexpr ExtendedKey kPageDown = grey(keys::kPageDown, 0x76, 0xA1);
constexpr ExtendedKey kInsert = grey(keys::kIns, 0x92, 0xA2);
constexpr ExtendedKey kDelete = grey(keys::kDel, 0x93, 0xA3);
constexpr ExtendedKey kKeypad5{0x4C, 0x4C, 0x8F, 0x00};

// F1-F10 run 3Bh-44h, with Shift 54h-5Dh, Ctrl 5Eh-67h, Alt 68h-71h; F11
// and F12 came later and sit apart.
constexpr ExtendedKey function_key(int n) {
  if (n == 11) return {0x85, 0x87, 0x89, 0x8B};
  if (n == 12) return {0x86, 0x88, 0x8A, 0x8C};
  const uint8_t i = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i),
          static_cast<uint8_t>(0x5E + i), static_cast<uint8_t>(0x68 + i)};
}

// xterm's modifier parameter: 1, plus 1 for Shift, 2 for Alt, 4 for Ctrl.
// Only one modifier at a time has a PC code.
std::optional<KeyCode> with_modifier(const ExtendedKey& k, uint32_t modifier) {
  uint8_t scan = 0;
  switch (modifier) {
    case 1: scan = k.plain; break;
    case 2: scan = k.shift; break;
    case 3: scan = k.alt; break;
    case 5: scan = k.ctrl; break;
    default: break;
  }
  if (scan == 0) return std::nullopt;
  return key(scan, 0);
}

struct FinalKey {
  uint8_t final_byte;
  ExtendedKey key;
};

// ESC [ X and ESC [ 1 ; m X. E is xterm's keypad 5, G the Linux console's.
constexpr FinalKey kCsiLetters[] = {
    {'A', kUp},       {'B', kDown},   {'C', kRight},          {'D', kLeft},
    {'E', kKeypad5},  {'F', kEnd},    {'G', kKeypad5},        {'H', kHome},
    {'P', function_key(1)}, {'Q', function_key(2)}, {'R', function_key(3)},
    {'S', function_key(4)},
};

// ESC O X: cursor keys in application mode, F1-F4.
constexpr FinalKey kSs3Letters[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'E', kKeypad5},
    {'F', kEnd}, {'H', kHome}, {'P', function_key(1)}, {'Q', function_key(2)},
    {'R', function_key(3)}, {'S', function_key(4)},
};

struct NumberKey {
  uint8_t number;
  ExtendedKey key;
};

// ESC [ n ~ and ESC [ n ; m ~. 1, 4, 7 and 8 are Home and End in the
// different terminals' ways.
constexpr NumberKey kTildeKeys[] = {
    {1, kHome},  {2, kInsert}, {3, kDelete}, {4, kEnd},
    {5, kPageUp}, {6, kPageDown}, {7, kHome}, {8, kEnd},
    {11, function_key(1)},  {12, function_key(2)},  {13, function_key(3)},
    {14, function_key(4)},  {15, function_key(5)},  {17, function_key(6)},
    {18, function_key(7)},  {19, function_key(8)},  {20, function_key(9)},
    {21, function_key(10)}, {23, function_key(11)}, {24, function_key(12)},
};

// The keypad in application mode, ESC O X, gives what it does with Num
// Lock on: its characters with the keypad's scan codes. ',' and '=' have no
// PC keypad key and take the main keyboard's.
constexpr struct {
  uint8_t final_byte;
  KeyCode key;
} kKeypad[] = {
    {'j', key(0x37, '*')}, {'k', key(0x4E, '+')}, {'l', key(printable_scan(','), ',')},
    {'m', key(0x4A, '-')}, {'n', key(0x53, '.')}, {'o', key(0x35, '/')},
    {'p', key(0x52, '0')}, {'q', key(0x4F, '1')}, {'r', key(0x50, '2')},
    {'s', key(0x51, '3')}, {'t', key(0x4B, '4')}, {'u', key(0x4C, '5')},
    {'v', key(0x4D, '6')}, {'w', key(0x47, '7')}, {'x', key(0x48, '8')},
    {'y', key(0x49, '9')}, {'X', key(printable_scan('='), '=')}, {'M', kEnter},
};

// Parameters as the keys use them: at most two decimal numbers split by
// ';', an empty one 0. Anything else (private markers, sub-parameters) is no
// key's.
struct Numbers {
  uint32_t value[2] = {0, 0};
  size_t count = 0;
};

constexpr uint32_t kLargestNumber = 999;

std::optional<Numbers> numbers(const uint8_t* parameters, size_t length) {
  Numbers n;
  if (length == 0) return n;
  n.count = 1;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = parameters[i];
    if (c == ';') {
      if (n.count == 2) return std::nullopt;
      ++n.count;
    } else if (c >= '0' && c <= '9') {
      uint32_t& v = n.value[n.count - 1];
      v = v * 10 + (c - '0');
      if (v > kLargestNumber) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return n;
}

uint32_t modifier_of(const Numbers& n) { return n.count == 2 && n.value[1] != 0 ? n.value[1] : 1; }

}  // namespace

KeyCode byte_key(uint8_t byte) {
  if (byte < ' ') return control_key(byte);
  if (byte <= '~') return key(printable_scan(static_cast<char>(byte)), byte);
  if (byte == chars::kDelete) return kBackspace;  // what most terminals send for Backspace
  return key(0x00, byte);               // no PC keyboard gives scan code 0 with it
}

std::optional<KeyCode> csi_key(const uint8_t* parameters, size_t length, uint8_t final_byte) {
  const std::optional<Numbers> n = numbers(parameters, length);
  if (!n) return std::nullopt;
  if (final_byte == 'Z') {
    if (n->count == 0) return kShiftTab;
    return std::nullopt;
  }
  if (final_byte == '~') {
    for (const NumberKey& entry : kTildeKeys) {
      if (entry.number == n->value[0]) return with_modifier(entry.key, modifier_of(*n));
    }
    return std::nullopt;
  }
  if (n->value[0] > 1) return std::nullopt;  // ESC [ 1 ; m X: the 1 only holds the place
  for (const FinalKey& entry : kCsiLetters) {
    if (entry.final_byte == final_byte) return with_modifier(entry.key, modifier_of(*n));
  }
  return std::nullopt;
}

std::optional<KeyCode> ss3_key(uint8_t final_byte) {
  for (const FinalKey& entry : kSs3Letters) {
    if (entry.final_byte == final_byte) return key(entry.key.plain, 0);
  }
  for (const auto& entry : kKeypad) {
    if (entry.final_byte == final_byte) return entry.key;
  }
  return std::nullopt;
}

std::optional<KeyCode> linux_function_key(uint8_t final_byte) {
  if (final_byte < 'A' || final_byte > 'E') return std::nullopt;
  return key(function_key(final_byte - 'A' + 1).plain, 0);
}

}  // namespace sentrik::terminal
