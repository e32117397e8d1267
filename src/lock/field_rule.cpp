#include "lock/field_rule.h"

namespace sentrik {

namespace {
constexpr char kQuote = '"';
constexpr char kComma = ',';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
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

}  // namespace sentrik
