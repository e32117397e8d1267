/*
 * Tells why the prompt could never take a password, or nothing when it could. The tests run from
 * the general to the special: characters, length, a leading quote, then the limits on passwords
 * that must be typed in quotes.
 */
#include "host/password_rules.h"

#include "console/entry_line.h"

namespace sentrik::host {

namespace {

constexpr char kFirstTypable = 32;
constexpr char kLastTypable = 126;
constexpr char kQuote = '"';

}  // namespace

bool needs_quotes(std::string_view password) {
  return (!password.empty() && password[0] == ' ') || password.find(',') != std::string_view::npos;
}

std::optional<std::string> unmatchable_reason(std::string_view password) {
  constexpr size_t kMax = EntryLine::kMaxEntry;
  for (char c : password) {
    // Bytes above 127 are refused either way: as negative values where char is signed, as values
    // over 126 where it is not.
    if (c < kFirstTypable || c > kLastTypable) {
      return "it holds a character the prompt cannot take (only printable ASCII, codes 32 to 126)";
    }
  }
  if (password.size() > kMax) {
    return "it is " + std::to_string(password.size()) + " characters long; the prompt takes " +
           std::to_string(kMax);
  }
  if (!password.empty() && password[0] == kQuote) {
    return "it starts with a double quote, which the prompt takes as the start of a quoted "
           "password";
  }
  if (needs_quotes(password)) {
    if (password.find(kQuote) != std::string_view::npos) {
      return "it starts with a blank or holds a comma, so it must be typed between double "
             "quotes, where a double quote would end it";
    }
    // The opening quote takes one place, so a password of exactly kMax characters passes the
    // length test above but fails here if it holds a comma.
    if (password.size() > kMax - 1) {
      return "it starts with a blank or holds a comma, so it must be typed after a double "
             "quote, which leaves room for " + std::to_string(kMax - 1) + " characters";
    }
  }
  return std::nullopt;
}

}  // namespace sentrik::host
