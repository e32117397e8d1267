/*
 * Checks the console's output rules by reading back the simulated screen and the console's own
 * position. Expected rows are padded to the full 80 cells, so stray characters to the right of the
 * text fail too. Several tests first fill the screen with a foreign character and attribute, which
 * shows which cells a call wrote and which it left alone.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/simulated_pc.h"

namespace sentrik {
namespace {

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Text only points into the string, which has to live until write_line returns; a temporary
// argument does.
void write(TextConsole& console, const std::string& s) {
  console.write_line(Text{s.data(), s.size()});
}

TEST(TextConsole, SetForegroundSetsTheLowBitsAndBlinksFrom16) {
  sim::SimulatedPc pc;
  TextConsole console(pc);
  struct Case {
    uint8_t colour;
    uint8_t attribute;
  };
  // The cases share one console and their order counts: the closing 7 follows a blinking 31 and
  // shows that the blink bit is cleared again. For 23, the low four bits give 7 and the blink bit
  // makes it 0x87.
  for (Case c : {Case{0, 0x00}, Case{7, 0x07}, Case{15, 0x0F}, Case{16, 0x80}, Case{23, 0x87},
                 Case{31, 0x8F}, Case{7, 0x07}}) {
    console.set_foreground(c.colour);
    EXPECT_EQ(console.attribute(), c.attribute) << int(c.colour);
  }
}

TEST(TextConsole, ClearScreenBlanksAll25RowsInTheCurrentColours) {
  sim::SimulatedPc pc;
  pc.fill_screen(Cell{'X', 0x1F});
  TextConsole console(pc);
  // Moves the cursor off the top-left, so that the position checks below prove the return to it.
  write(console, "moved");
  console.set_foreground(0);
  console.clear_screen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(pc.cell(r, c).character, ' ');
      ASSERT_EQ(pc.cell(r, c).attribute, 0x00);
    }
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

TEST(TextConsole, WriteLineWrapsFirstOnlyWhenTheTextIsLongerThanTheRoomLeft) {
  struct Case {
    bool from_last_column;  // else from column 1 of row 1
    size_t length;
    std::string row1, row2, row3;
    int end_row;  // the cursor ends at column 1 of it
  };
  const std::string a80(80, 'a');
  // With the cursor in column 80 the room is 1: one character fills it, wraps to row 2, and the
  // line end goes on to row 3. Two characters start on row 2 instead and end on row 3 as well.
  const Case cases[] = {
      {false, 79, std::string(79, 'a'), "", "", 2},
      // 80 fill the row and wrap at once: the line end leaves an empty row.
      {false, 80, a80, "", "", 3},
      // Over 80: an empty row first, then a wrap after column 80.
      {false, 81, "", a80, "a", 4},
      // One character fits in the last column; two do not.
      {true, 1, std::string(79, ' ') + "a", "", "", 3},
      {true, 2, "", "aa", "", 3},
  };
  for (const Case& c : cases) {
    sim::SimulatedPc pc;
    TextConsole console(pc);
    if (c.from_last_column) {
      console.blank_line();
      console.cursor_left();  // column 1 goes back to column 80 of the row above
      ASSERT_EQ(console.row(), 1);
      ASSERT_EQ(console.column(), 80);
    }
    write(console, std::string(c.length, 'a'));
    EXPECT_EQ(pc.row_text(1), padded(c.row1)) << c.length;
    EXPECT_EQ(pc.row_text(2), padded(c.row2)) << c.length;
    EXPECT_EQ(pc.row_text(3), padded(c.row3)) << c.length;
    EXPECT_EQ(console.row(), c.end_row) << c.length;
    EXPECT_EQ(console.column(), 1);
  }
}

TEST(TextConsole, NewLineFromRow24ScrollsRows2To24AndNeverMovesRow25) {
  sim::SimulatedPc pc;
  pc.fill_screen(Cell{'#', 0x1E});
  TextConsole console(pc);
  for (int i = 1; i <= 30; ++i) write(console, "line " + std::to_string(i));
  // Each of the last seven lines scrolled the window once.
  for (int r = 1; r <= 23; ++r) {
    const std::string line = "line " + std::to_string(r + 7);
    // Lines up to 24 were written over the original fill, so a # still follows them; they now
    // stand in rows 1 to 17. Later lines went onto a row that a scroll had blanked.
    EXPECT_EQ(pc.row_text(r).substr(0, line.size() + 1), line + (r <= 17 ? "#" : " "));
  }
  EXPECT_EQ(pc.row_text(24), padded(""));
  // The freed row takes the console's current attribute, not the one of the fill.
  EXPECT_EQ(pc.cell(24, 1).attribute, 0x07);
  EXPECT_EQ(pc.row_text(25), std::string(80, '#'));
  EXPECT_EQ(pc.cell(25, 80).attribute, 0x1E);
  EXPECT_EQ(console.row(), 24);
  EXPECT_TRUE(pc.faults().empty());
}

TEST(TextConsole, CursorLeftCrossesTheRowBreakButStopsAtTheTopLeft) {
  sim::SimulatedPc pc;
  TextConsole console(pc);
  console.blank_line();
  console.cursor_left();
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 80);
  // 79 steps reach column 1; the remaining 21 must change nothing.
  for (int i = 0; i < 100; ++i) console.cursor_left();
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

TEST(TextConsole, CursorIsHiddenFromTheStartAndPlacedOnlyWhenHandedBack) {
  sim::SimulatedPc pc;
  ASSERT_TRUE(pc.cursor_visible());
  TextConsole console(pc);
  EXPECT_FALSE(pc.cursor_visible());
  write(console, "abc");
  console.blank_line();
  console.hand_back();
  EXPECT_EQ(pc.cursor_row(), 3);
  EXPECT_EQ(pc.cursor_column(), 1);
}

}  // namespace
}  // namespace sentrik
