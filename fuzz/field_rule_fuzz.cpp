// libFuzzer: the field rule and how_to_type against a plain reference, written
// here from the rule's five steps and not from the code. The input is one
// typed line, and also a password to be typed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/entry_line.h"
#include "lock/field_rule.h"

namespace {

using sentrik::EntryLine;
using sentrik::Text;
using sentrik::Typing;

constexpr char kQuote = '"';
constexpr char kComma = ',';

// The part of `line` the prompt compares, step by step.
std::string reference_field(const std::string& line) {
  // 1. Blanks are skipped: space, tab and line feed.
  size_t at = line.find_first_not_of(" \t\n");
  // 2. Nothing left: the field is empty.
  if (at == std::string::npos) return "";
  // 3. A double quote: the text after it up to the next double quote, or
  //    the whole rest when none follows; commas belong to it.
  if (line[at] == kQuote) {
    const size_t close = line.find(kQuote, at + 1);
    return line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
  }
  // 4. Otherwise up to the first comma or the end; trailing blanks and any
  //    double quote after the first character belong to it.
  const size_t comma = line.find(kComma, at);
  // 5. Whatever follows is dropped.
  return line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
}

bool all_printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

// What how_to_type must say: the first typing of the two, as it is and after
// an opening quote, whose line fits the entry and gives the password back
// whole; where neither does, the first reason that holds. (Any line giving
// it must be one of these two, with blanks before or text after, so no
// shorter line exists.)
Typing reference_typing(const std::string& password) {
  if (!all_printable(password)) return Typing::kUntypableCharacter;
  if (password.size() > EntryLine::kMaxEntry) return Typing::kTooLong;
  if (reference_field(password) == password) return Typing::kAsItIs;
  const std::string quoted = kQuote + password;
  if (quoted.size() <= EntryLine::kMaxEntry && reference_field(quoted) == password)
    return Typing::kInQuotes;
  if (password[0] == kQuote) return Typing::kLeadingQuote;
  if (password.find(kQuote) != std::string::npos) return Typing::kQuoteInQuotes;
  return Typing::kTooLongInQuotes;
}

[[noreturn]] void report(const char* what, const std::string& input, const std::string& got,
                         const std::string& expected) {
  std::fprintf(stderr, "%s for [%s] (%zu bytes): got [%s], expected [%s]\n", what, input.c_str(),
               input.size(), got.c_str(), expected.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const Text line{input.data(), input.size()};

  const Text field = sentrik::entry_field(line);
  if (field.chars < line.chars || field.chars + field.length > line.chars + line.length)
    report("a field outside its line", input, "", "");
  const std::string got(field.chars, field.length);
  const std::string expected = reference_field(input);
  if (got != expected) report("entry_field", input, got, expected);

  const Typing typing = sentrik::how_to_type(line);
  const Typing expected_typing = reference_typing(input);
  if (typing != expected_typing) {
    report("how_to_type", input, std::to_string(static_cast<int>(typing)),
           std::to_string(static_cast<int>(expected_typing)));
  }
  return 0;
}
