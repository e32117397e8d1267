/*
 * Turns the lock's own verdict on how a password can be typed into a yes/no for quoting and into
 * words for the user. Both functions ask the same helper, so the advice to use quotes and the
 * refusals cannot disagree.
 */
#include "host/checks/password_rules.h"

#include "console/entry_line.h"
#include "lock/field_rule.h"

namespace sentrik::host {

namespace {

Typing typing(std::string_view password) { return how_to_type(Text{password.data(), password.size()}); }

}  // namespace

bool needs_quotes(std::string_view password) { return typing(password) == Typing::kInQuotes; }

// Success covers both ways of typing; a caller that must tell the user about quotes asks
// needs_quotes() as well.
Result<void> typable(std::string_view password) {
  constexpr size_t kMax = EntryLine::kMaxEntry;
  switch (typing(password)) {
    case Typing::kAsItIs:
    case Typing::kInQuotes:
      return {};
    case Typing::kUntypableCharacter:
      return failure("it holds a character the prompt cannot take (only printable ASCII, codes 32 to 126)");
    case Typing::kTooLong:
      return failure("it is " + std::to_string(password.size()) + " characters long; the prompt takes " +
             std::to_string(kMax));
    case Typing::kLeadingQuote:
      return failure("it starts with a double quote, which the prompt takes as the start of a quoted "
             "password");
    case Typing::kQuoteInQuotes:
      return failure("it starts with a blank or holds a comma, so it must be typed between double "
             "quotes, where a double quote would end it");
    case Typing::kTooLongInQuotes:
      // The limit named is one less than kMax because the opening quote itself takes one of the
      // prompt's places.
      return failure("it starts with a blank or holds a comma, so it must be typed after a double "
             "quote, which leaves room for " + std::to_string(kMax - 1) + " characters");
  }
  return failure("it cannot be typed");  // no other answer exists; refuse, never allow, if one did
}

}  // namespace sentrik::host
