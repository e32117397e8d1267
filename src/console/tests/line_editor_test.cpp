/*
 * Runs read_line on a simulated PC and compares the stored line, the screen rows and the cursor
 * with what the keys should leave. The keys are queued before the call, since read_line does not
 * return until it takes an Enter; every script therefore ends in one, added by edit() or typed by
 * the test itself. Tests that need to see the state between two keys hook on_key_taken, which sees
 * the cursor as the previous key's edit left it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_console.h"
#include "console/pc_codes.h"
#include "sim/simulated_pc.h"

namespace sentrik {
namespace {



std::vector<KeyCode> text_keys(const std::string& s) {
  std::vector<KeyCode> keys;
  // The cast keeps a signed char above 127 from filling the high byte with ones, so the scan code
  // stays 0.
  for (char c : s) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Edited {
  std::string line;
  std::string row1;
  std::string row2;
  int end_row;
};

// Types the keys and Enter into read_line at the top-left of a fresh screen.
Edited edit(const std::vector<KeyCode>& keys, sim::SimulatedPc& pc) {
  TextConsole console(pc);
  for (KeyCode k : keys) pc.type(k);
  pc.type(keys::kEnter);
  EntryLine line{};
  console.read_line(literal(""), line);
  // The length bounds the copy, as read_line puts no terminator after the last character.
  return Edited{std::string(line.chars, line.length), pc.row_text(1), pc.row_text(2),
                console.row()};
}

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST(LineEditor, EachKeyAppendsErasesOrIsIgnored) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::string line;
    std::string row1;
  };
  // The left arrow alone among the extended keys is matched by its whole code; the others here
  // have character 0 and fall through. Ctrl+Backspace gives 127, one past the last printable.
  const std::vector<KeyCode> ignored = {keys::kTab,   keys::kCtrlC, keys::kCtrlBreak, keys::kF1,
                                        keys::kRight, keys::kUp,    keys::kDel,       keys::kAltX,
                                        keys::kCtrlBackspace, 0x0080,   0x00C8,           0x00FF,
                                        0x000A,       0x0001};
  // Ctrl+H (0x2308) erases because edit_for looks at the character 8 and not at the scan code.
  const Case cases[] = {
      {"plain", text_keys("abc"), "abc", "? abc"},
      {"backspace", text_keys("abc") + std::vector<KeyCode>{keys::kBackspace}, "ab", "? ab"},
      {"ctrl+h", text_keys("abc") + std::vector<KeyCode>{0x2308}, "ab", "? ab"},
      {"left arrow erases", text_keys("abc") + std::vector<KeyCode>{keys::kLeft}, "ab", "? ab"},
      {"esc erases all", text_keys("abc") + std::vector<KeyCode>{keys::kEsc} + text_keys("de"),
       "de", "? de"},
      {"erase on empty", {keys::kBackspace, keys::kLeft, keys::kEsc}, "", "? "},
      {"ignored keys", text_keys("a") + ignored + text_keys("b"), "ab", "? ab"},
      {"blanks and tilde", text_keys(" x~ "), " x~ ", "?  x~"},
  };
  for (const Case& c : cases) {
    sim::SimulatedPc pc;
    const Edited e = edit(c.keys, pc);
    EXPECT_EQ(e.line, c.line) << c.name;
    EXPECT_EQ(e.row1, padded(c.row1)) << c.name;
    EXPECT_EQ(e.end_row, 2) << c.name;
    EXPECT_TRUE(pc.faults().empty()) << c.name;
  }
}

TEST(LineEditor, TakesAtMost255CharactersAndAnEraseFreesAPlace) {
  sim::SimulatedPc pc;
  const Edited e = edit(text_keys(std::string(300, 'x')) +
                            std::vector<KeyCode>{keys::kBackspace} + text_keys("yz"),
                        pc);
  // Of the 300, 45 are dropped without an echo. The backspace leaves 254, y takes the free place
  // and z is dropped.
  EXPECT_EQ(e.line, std::string(254, 'x') + "y");
  // "? " and 255 characters take rows 1 to 4: 80 + 80 + 80 + 17 cells.
  EXPECT_EQ(pc.row_text(4), padded(std::string(16, 'x') + "y"));
  EXPECT_EQ(e.end_row, 5);
}

TEST(LineEditor, BackspaceAfterTheLastColumnGoesBackOverTheRowBreak) {
  sim::SimulatedPc pc;
  TextConsole console(pc);
  std::vector<std::pair<int, int>> cursor_at_key;
  pc.on_key_taken = [&](KeyCode) { cursor_at_key.emplace_back(pc.cursor_row(), pc.cursor_column()); };
  // The prompt mark takes two cells, so 2 + 78 fill row 1 and the cursor wraps to row 2 at once.
  for (KeyCode k : text_keys(std::string(78, 'x'))) pc.type(k);  // the 78th lands in column 80
  pc.type(keys::kBackspace);
  pc.type(keys::kEnter);
  EntryLine line{};
  console.read_line(literal(""), line);
  EXPECT_EQ(line.length, 77u);
  EXPECT_EQ(cursor_at_key.back(), std::make_pair(1, 80));  // after the erase, before Enter
  // The entry before the last is the cursor as the backspace was taken, still past the row break.
  EXPECT_EQ(cursor_at_key[cursor_at_key.size() - 2], std::make_pair(2, 1));
  EXPECT_EQ(pc.row_text(1), padded("? " + std::string(77, 'x')));
  EXPECT_EQ(pc.row_text(2), padded(""));
  EXPECT_EQ(console.row(), 2);  // Enter's new line from row 1
}

TEST(LineEditor, EraseUndoesTheScrollOfALineTypedOnTheLastRow) {
  sim::SimulatedPc pc;
  TextConsole console(pc);
  // The first 78 characters fill row 24 and scroll it to row 23; the other 22 stand on the new row
  // 24. Esc walks back over both rows to row 23, column 3, without scrolling again, and Enter then
  // only steps down to row 24.
  for (int i = 0; i < 23; ++i) console.blank_line();  // to row 24
  for (KeyCode k : text_keys(std::string(100, 'q'))) pc.type(k);
  pc.type(keys::kEsc);
  pc.type(keys::kEnter);
  EntryLine line{};
  console.read_line(literal(""), line);
  EXPECT_EQ(line.length, 0u);
  // The "? " scrolled up one row with the first wrap and is never erased.
  EXPECT_EQ(pc.row_text(23), padded("? "));
  EXPECT_EQ(pc.row_text(24), padded(""));
  EXPECT_EQ(console.row(), 24);
  EXPECT_TRUE(pc.faults().empty());
}

TEST(LineEditor, CursorShowsOnlyWhileWaitingAndTypeAheadIsTakenInOrder) {
  sim::SimulatedPc pc;
  TextConsole console(pc);
  pc.type("ab");  // typed before the prompt
  pc.type_at(1000, 'c');
  pc.type_at(5000, keys::kEnter);
  std::vector<bool> visible_at_key;
  pc.on_key_taken = [&](KeyCode) { visible_at_key.push_back(pc.cursor_visible()); };
  EntryLine line{};
  console.read_line(literal("Pass"), line);
  EXPECT_EQ(std::string(line.chars, line.length), "abc");
  EXPECT_EQ(pc.row_text(1), padded("Pass? abc"));
  // One entry for each of the four keys, Enter included: the cursor is hidden only after Enter has
  // been taken.
  EXPECT_EQ(visible_at_key, std::vector<bool>(4, true));
  EXPECT_FALSE(pc.cursor_visible());
  EXPECT_EQ(pc.now(), 5000u);
}

}  // namespace
}  // namespace sentrik
