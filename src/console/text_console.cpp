/*
 * Keeps its own cursor and attribute and turns them into calls on the Pc, whose rows and columns
 * count from 0. Characters pass through put_char, which hands a full row to new_line. The hardware
 * cursor moves only in place_cursor.
 */
#include "console/text_console.h"

namespace sentrik {

namespace {
constexpr char kBlank = ' ';
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBlinkingColours = 16;
}  // namespace

TextConsole::TextConsole(Pc& pc) : pc_(pc) { pc_.show_cursor(false); }

void TextConsole::clear_screen() {
  pc_.fill_cells(0, 0, kScreenRows * kScreenColumns, Cell{kBlank, attribute_});
  row_ = 1;
  column_ = 1;
}

void TextConsole::set_foreground(uint8_t colour) {
  // The old blink bit is masked out here, so a colour below 16 ends blinking.
  uint8_t attribute = (attribute_ & kBackgroundBits) | (colour & 0x0F);
  if (colour >= kBlinkingColours) attribute |= kBlinkBit;
  attribute_ = attribute;
}

void TextConsole::write_line(Text text) { write_line(&text, 1); }

void TextConsole::write_line(const Text* pieces, size_t count) {
  size_t length = 0;
  for (size_t p = 0; p < count; ++p) length += pieces[p].length;
  // The cursor's own cell counts as room: column 80 leaves 1.
  const size_t room = kScreenColumns + 1 - column_;
  if (length > room) new_line();
  for (size_t p = 0; p < count; ++p)
    for (size_t i = 0; i < pieces[p].length; ++i) put_char(pieces[p].chars[i]);
  new_line();
}

void TextConsole::blank_line() { new_line(); }

void TextConsole::put_char(char c) {
  pc_.store_cell(row_ - 1, column_ - 1, Cell{static_cast<uint8_t>(c), attribute_});
  if (column_ == kScreenColumns)
    new_line();
  else
    ++column_;
}

void TextConsole::new_line() {
  column_ = 1;
  if (row_ < kWindowRows) {
    ++row_;
    return;
  }
  // The row number stays at 24 while the text moves up beneath it.
  pc_.move_rows(0, 1, kWindowRows - 1);
  pc_.fill_cells(kWindowRows - 1, 0, kScreenColumns, Cell{kBlank, attribute_});
}

void TextConsole::cursor_left() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kScreenColumns;
  }
}

void TextConsole::erase_step() {
  cursor_left();
  // A blank in column 80 wraps to the next row, so the second step left crosses the break again.
  put_char(kBlank);
  cursor_left();
}

void TextConsole::place_cursor() { pc_.place_cursor(row_ - 1, column_ - 1); }

void TextConsole::hand_back() { place_cursor(); }

}  // namespace sentrik
