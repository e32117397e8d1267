// The PC's text screen as the lock writes it: 25 rows of 80 cells, rows 1-24
// the text window, a current attribute and a cursor of its own. Positions
// count from 1 here, as the lock's screens are laid out.
#pragma once

#include <cstdint>

#include "console/entry_line.h"
#include "console/pc.h"
#include "console/text.h"

namespace sentrik {

class TextConsole {
 public:
  static constexpr uint8_t kWindowRows = 24;  // row 25 only clear_screen writes
  static constexpr uint8_t kStartAttribute = 0x07;
  // The longest line that write_line puts on one row from column 1; one as
  // long as the row wraps at once and leaves an empty row below.
  static constexpr size_t kLongestOneRowLine = kScreenColumns - 1;

  // The cursor is hidden from here on, except while read_line waits for keys.
  explicit TextConsole(Pc& pc);

  void clear_screen();
  void set_foreground(uint8_t colour);  // 0-31; 16-31 also blink
  void write_line(Text text);
  // One line made of several pieces, wrapped as the whole line would be.
  void write_line(const Text* pieces, size_t count);
  void blank_line();
  void cursor_left();
  // Writes the prompt and "? ", edits one line until Enter, then a new line.
  void read_line(Text prompt, EntryLine& line);

  // The hardware cursor goes where the console's stands, for the next owner.
  void hand_back();

  uint8_t row() const { return row_; }
  uint8_t column() const { return column_; }
  uint8_t attribute() const { return attribute_; }

 private:
  void put_char(char c);  // store at the cursor, a new line after column 80
  void new_line();
  void erase_step();
  void place_cursor();

  Pc& pc_;
  uint8_t row_ = 1;
  uint8_t column_ = 1;
  uint8_t attribute_ = kStartAttribute;
};

}  // namespace sentrik
