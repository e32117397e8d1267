// What a terminal shows after the bytes a program wrote: a terminal
// emulator (libvterm) fed with them, read back as rows of text, the cursor,
// the alternate screen, and every line that scrolled off the top.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace sentrik::host::testing {

class ScreenModel {
 public:
  explicit ScreenModel(std::string_view bytes, int rows = 25, int columns = 80);
  ~ScreenModel();
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Row `row` (from 0) as UTF-8, trailing blanks removed.
  std::string row(int row) const;
  // Every row, one a line.
  std::string text() const;
  int cursor_row() const;
  int cursor_column() const;
  bool alternate() const { return alternate_; }
  // The lines scrolled off the top of the normal screen, oldest first.
  const std::vector<std::string>& scrollback() const { return scrollback_; }

  // The lock's notice screen with its prompt: the greeting of `owner` on
  // row 4, "(P)" on row 12, the cursor under it.
  bool shows_prompt(std::string_view owner) const;

 private:
  static int on_property(int property, void* value, void* self);
  static int on_scrolled_off(int columns, const void* cells, void* self);

  VTerm* vterm_;
  int rows_;
  int columns_;
  bool alternate_ = false;
  std::vector<std::string> scrollback_;
};

}  // namespace sentrik::host::testing
