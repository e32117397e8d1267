/*
 * Runs a program's terminal output through libvterm once, in the constructor, and then answers
 * questions about the resulting screen. While the bytes are written, libvterm calls back into the
 * object, which records whether the alternate screen is on and keeps each line pushed off the top.
 * Rows and the cursor are not stored: they are read from the emulator on request. Scrolled lines
 * and screen rows go through the same conversion to text, so a test can compare either with plain
 * strings.
 */
#include "host/tests/screen_model.h"

#include <vterm.h>

#include "lock/tests/notice_rows.h"

namespace sentrik::host::testing {

namespace {

// Appends one code point as one to four UTF-8 bytes: the lead byte takes the high bits and each
// later byte the next six. U+20AC takes the third branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string text_of(const VTermScreenCell* cells, int columns) {
  std::string line;
  for (int column = 0; column < columns; ++column) {
    // Only the first code point of a cell is kept, so combining marks are left out; a cell never
    // written holds 0 and counts as a blank.
    const uint32_t c = cells[column].chars[0];
    if (cells[column].width == 0) continue;  // the right half of a wide character
    append_utf8(line, c == 0 ? ' ' : c);
  }
  // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  return line.erase(line.find_last_not_of(' ') + 1);
}

}  // namespace

ScreenModel::ScreenModel(std::string_view bytes, int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vterm_, 1);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer to this table rather than a copy, so the table must outlive the
  // constructor; being static, it serves every model.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
      return on_property(property, value, self);
    };
    c.sb_pushline = [](int columns, const VTermScreenCell* cells, void* self) {
      return on_scrolled_off(columns, cells, self);
    };
    return c;
  }();
  // The callbacks and the alternate screen must be set up before the input is written: nothing is
  // replayed later, and without its buffer libvterm ignores a switch to the alternate screen.
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen);
}

ScreenModel::~ScreenModel() { vterm_free(vterm_); }

int ScreenModel::on_property(int property, void* value, void* self) {
  auto* model = static_cast<ScreenModel*>(self);
  const VTermValue* v = static_cast<const VTermValue*>(value);
  if (property == VTERM_PROP_ALTSCREEN) model->alternate_ = v->boolean;
  return 1;
}

int ScreenModel::on_scrolled_off(int columns, const void* cells, void* self) {
  static_cast<ScreenModel*>(self)->scrollback_.push_back(
      text_of(static_cast<const VTermScreenCell*>(cells), columns));
  return 1;
}

std::string ScreenModel::row(int row) const {
  std::vector<VTermScreenCell> cells(static_cast<size_t>(columns_));
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  for (int column = 0; column < columns_; ++column) {
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cells[static_cast<size_t>(column)]);
  }
  return text_of(cells.data(), columns_);
}

std::string ScreenModel::text() const {
  std::string all;
  for (int r = 0; r < rows_; ++r) all += row(r) + "\n";
  return all;
}

int ScreenModel::cursor_row() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row;
}

int ScreenModel::cursor_column() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col;
}

// Needs three sample rows of the notice, the cursor at row 13, column 2 (both from 0), and the
// alternate screen, so the same text on the normal screen does not count. The notice must have at
// least 13 rows, as row 12 is indexed.
bool ScreenModel::shows_prompt(std::string_view owner) const {
  const std::vector<std::string> notice = sentrik::testing::notice_rows(std::string(owner));
  // row() leaves out trailing blanks; the notice's first row ends in one.
  const auto shows = [&](int r) { return row(r) == notice[r].substr(0, notice[r].find_last_not_of(' ') + 1); };
  return alternate_ && shows(0) && shows(4) && shows(12) && cursor_row() == 13 && cursor_column() == 2;
}

}  // namespace sentrik::host::testing
