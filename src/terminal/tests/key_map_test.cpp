/*
 * Checks pc_key, which turns a curses key number or a plain byte into an optional PC key code with
 * the scan code in the high byte and the character in the low byte. A table pins the exact code of
 * single keys, then two sweeps hold whole byte ranges to a general rule. The last test gives
 * inputs that must yield no code at all.
 */
#include "terminal/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace sentrik::terminal {
namespace {

struct KeyCase {
  const char* name;
  int ncurses;
  KeyCode pc;
};

// PC key codes as the BIOS gives them on a US keyboard.
const KeyCase kKeys[] = {
    {"a", 'a', 0x1E61},           {"A", 'A', 0x1E41},
    {"space", ' ', 0x3920},       {"tilde", '~', 0x297E},
    {"backquote", '`', 0x2960},   {"double quote", '"', 0x2822},
    {"comma", ',', 0x332C},       {"zero", '0', 0x0B30},
    {"question mark", '?', 0x353F}, {"pipe", '|', 0x2B7C},
    {"Enter", 13, 0x1C0D},        {"keypad Enter", KEY_ENTER, 0x1C0D},
    {"Backspace as DEL", 127, 0x0E08}, {"Backspace as BS", 8, 0x0E08},
    {"Backspace by terminfo", KEY_BACKSPACE, 0x0E08},
    {"Tab", 9, 0x0F09},           {"Esc", 27, 0x011B},
    {"Ctrl+A", 1, 0x1E01},        {"Ctrl+C", 3, 0x2E03},
    {"Ctrl+D", 4, 0x2004},        {"Ctrl+J", 10, 0x240A},
    {"Ctrl+Z", 26, 0x2C1A},       {"Ctrl+backslash", 28, 0x2B1C},
    {"Ctrl+]", 29, 0x1B1D},       {"Ctrl+2", 0, 0x0300},
    {"Up", KEY_UP, 0x4800},       {"Down", KEY_DOWN, 0x5000},
    {"Left", KEY_LEFT, 0x4B00},   {"Right", KEY_RIGHT, 0x4D00},
    {"Home", KEY_HOME, 0x4700},   {"End", KEY_END, 0x4F00},
    {"PgUp", KEY_PPAGE, 0x4900},  {"PgDn", KEY_NPAGE, 0x5100},
    {"Ins", KEY_IC, 0x5200},      {"Del", KEY_DC, 0x5300},
    {"F1", KEY_F(1), 0x3B00},     {"F10", KEY_F(10), 0x4400},
    {"F11", KEY_F(11), 0x8500},   {"F12", KEY_F(12), 0x8600},
    {"Shift+F1", KEY_F(13), 0x5400}, {"Shift+F10", KEY_F(22), 0x5D00},
    {"UTF-8 lead byte", 0xC3, 0x00C3}, {"UTF-8 continuation", 0xA9, 0x00A9},
};

TEST(KeyMap, GivesTheBiosCodeOfEachKey) {
  for (const KeyCase& c : kKeys) {
    const std::optional<KeyCode> pc = pc_key(c.ncurses);
    // An empty optional must not be dereferenced below, so a key without a code ends the test
    // here.
    ASSERT_TRUE(pc.has_value()) << c.name;
    EXPECT_EQ(*pc, c.pc) << c.name << std::hex << ": got " << *pc;
  }
}

TEST(KeyMap, PrintableCharactersKeepTheirCodeWithAKeyScanCode) {
  for (int c = 32; c <= 126; ++c) {
    const std::optional<KeyCode> pc = pc_key(c);
    ASSERT_TRUE(pc.has_value()) << c;
    EXPECT_EQ(*pc & 0xFF, c);
    EXPECT_NE(*pc >> 8, 0) << "character " << c << " has no scan code";
  }
  // Shift changes the character but not the key: the table has 0x1E61 for 'a' and 0x1E41 for 'A',
  // both with scan code 0x1E.
  EXPECT_EQ(*pc_key('q') >> 8, *pc_key('Q') >> 8);
}

TEST(KeyMap, BytesAbove126AreNeverPrintableOrEditingKeys) {
  for (int byte = 128; byte <= 255; ++byte) {
    const std::optional<KeyCode> pc = pc_key(byte);
    ASSERT_TRUE(pc.has_value()) << byte;
    // The low byte alone decides. 0xC3 gives 0x00C3 and passes, while a code such as 0x4800 for Up
    // has low byte 0 and would fail.
    const int character = *pc & 0xFF;
    EXPECT_TRUE(character > 126) << byte;  // the line editor ignores these
  }
}

// Curses reports a resize and a mouse event through the same channel as keys, and -1 is its ERR,
// returned when no input is there.
TEST(KeyMap, KeysWithoutAPcKeyGiveNone) {
  EXPECT_FALSE(pc_key(KEY_RESIZE).has_value());
  EXPECT_FALSE(pc_key(KEY_MOUSE).has_value());
  EXPECT_FALSE(pc_key(-1).has_value());
}

}  // namespace
}  // namespace sentrik::terminal
