/*
 * Explains whether the prompt could ever take a given password, and if not, why. The lock's own
 * how_to_type() sorts the password into a Typing, and the code here only turns that answer into
 * yes, no or a sentence. Where the answer is an untypable character, the password is scanned again
 * to find the first offending byte.
 */
#include "host/checks/password_rules.h"

#include "console/entry_line.h"
#include "lock/field_rule.h"

#include <string>

namespace sentrik::host {

namespace {

Typing typing(std::string_view password) { return how_to_type(Text{password.data(), password.size()}); }

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kLastPrintable = 126;
constexpr char kCarriageReturn = '\r';

// Which character cannot be typed, and where: a line from a file written on
// Windows ends with a CR, which no one would guess from "a character".
std::string untypable(std::string_view password) {
  const std::string rule = " (only printable ASCII, codes 32 to 126)";
  size_t at = 0;
  while (at < password.size()) {
    // Unsigned, because a plain char may be negative from 128 up: the byte C3h must be reported as
    // code 195.
    const auto c = static_cast<unsigned char>(password[at]);
    if (c < kFirstPrintable || c > kLastPrintable) break;
    ++at;
  }
  // No byte fell outside the range, so there is none to name, and password[at] below would read
  // past the end.
  if (at == password.size()) return "it holds a character the prompt cannot take" + rule;
  // Only a CR in last place gets the advice. "abc\r" stops at 3 of 4 and gets it; "a\rb" stops at
  // 1 and is told "code 13 at character 2".
  if (password[at] == kCarriageReturn && at + 1 == password.size()) {
    return "it ends with a carriage return (CR, code 13), as a line of a file written on Windows does; "
           "strip it, for example with: tr -d '\\r'";
  }
  return "it holds a character the prompt cannot take, code " +
         std::to_string(static_cast<unsigned char>(password[at])) + " at character " + std::to_string(at + 1) + rule;
}

}  // namespace

bool needs_quotes(std::string_view password) { return typing(password) == Typing::kInQuotes; }

Result<void> typable(std::string_view password) {
  constexpr size_t kMax = EntryLine::kMaxEntry;
  switch (typing(password)) {
    case Typing::kAsItIs:
    case Typing::kInQuotes:
      return {};
    case Typing::kUntypableCharacter:
      return failure(untypable(password));
    case Typing::kTooLong:
      return failure("it is " + std::to_string(password.size()) + " characters long; the prompt takes " +
             std::to_string(kMax));
    case Typing::kLeadingQuote:
      return failure("it starts with a double quote, which the prompt takes as the start of a quoted "
             "password");
    case Typing::kQuoteInQuotes:
      return failure("it starts with a blank or holds a comma, so it must be typed between double "
             "quotes, where a double quote would end it");
    // The opening quote takes up one of the kMax places, hence one character fewer than in the
    // case of kTooLong.
    case Typing::kTooLongInQuotes:
      return failure("it starts with a blank or holds a comma, so it must be typed after a double "
             "quote, which leaves room for " + std::to_string(kMax - 1) + " characters");
  }
  return failure("it cannot be typed");  // no other answer exists; refuse, never allow, if one did
}

}  // namespace sentrik::host
