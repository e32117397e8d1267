#include "lock/field_rule.h"

#include "console/entry_line.h"
#include "console/pc_codes.h"

namespace sentrik {

namespace {
constexpr char kQuote = '"';
constexpr char kComma = ',';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool holds(Text text, char c) {
  for (size_t i = 0; i < text.length; ++i)
    if (text.chars[i] == c) return true;
  return false;
}
}  // namespace

Text entry_field(Text line) {
  size_t start = 0;
  while (start < line.length && is_blank(line.chars[start])) ++start;
  if (start == line.length) return Text{line.chars + start, 0};

  char end_mark = kComma;
  if (line.chars[start] == kQuote) {
    ++start;
    end_mark = kQuote;
  }
  size_t end = start;
  while (end < line.length && line.chars[end] != end_mark) ++end;
  return Text{line.chars + start, end - start};
}

// Typed as it is when the field rule gives it back whole; otherwise after an
// opening quote, which keeps leading blanks and commas but ends at a quote.
Typing how_to_type(Text password) {
  for (size_t i = 0; i < password.length; ++i)
    if (!chars::printable(static_cast<uint8_t>(password.chars[i]))) return Typing::kUntypableCharacter;
  if (password.length > EntryLine::kMaxEntry) return Typing::kTooLong;
  // The field is a piece of the password: the whole of it when as long.
  if (entry_field(password).length == password.length) return Typing::kAsItIs;
  if (password.chars[0] == kQuote) return Typing::kLeadingQuote;
  if (holds(password, kQuote)) return Typing::kQuoteInQuotes;
  if (password.length + 1 > EntryLine::kMaxEntry) return Typing::kTooLongInQuotes;
  return Typing::kInQuotes;
}

}  // namespace sentrik
