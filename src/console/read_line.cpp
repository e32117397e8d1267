// The line editor of the password prompt. It keeps no count of screen
// columns: echo and erase go through the console's output rules, so a line
// longer than the row is typed and erased across the row break as it stands.
#include "console/pc_codes.h"
#include "console/text_console.h"

namespace sentrik {

namespace {

enum class Edit { kAppend, kErase, kEraseAll, kEnd, kNothing };

Edit edit_for(KeyCode key) {
  const uint8_t c = keys::character(key);
  if (chars::printable(c)) return Edit::kAppend;
  if (c == chars::kBackspace || key == keys::kLeft) return Edit::kErase;
  if (c == chars::kEsc) return Edit::kEraseAll;
  if (c == chars::kEnter) return Edit::kEnd;
  return Edit::kNothing;
}

constexpr Text kPromptMark = literal("? ");

}  // namespace

void TextConsole::read_line(Text prompt, EntryLine& line) {
  line.length = 0;
  for (size_t i = 0; i < prompt.length; ++i) put_char(prompt.chars[i]);
  for (size_t i = 0; i < kPromptMark.length; ++i) put_char(kPromptMark.chars[i]);

  place_cursor();
  pc_.show_cursor(true);
  for (;;) {
    while (!pc_.key_waiting()) pc_.wait();
    const KeyCode key = pc_.take_key();
    switch (edit_for(key)) {
      case Edit::kAppend:
        if (line.length < EntryLine::kMaxEntry) {
          line.chars[line.length++] = static_cast<char>(keys::character(key));
          put_char(static_cast<char>(keys::character(key)));
        }
        break;
      case Edit::kErase:
        if (line.length > 0) {
          line.chars[--line.length] = 0;
          erase_step();
        }
        break;
      case Edit::kEraseAll:
        while (line.length > 0) {
          line.chars[--line.length] = 0;
          erase_step();
        }
        break;
      case Edit::kEnd:
        pc_.show_cursor(false);
        new_line();
        return;
      case Edit::kNothing:
        break;
    }
    place_cursor();
  }
}

}  // namespace sentrik
