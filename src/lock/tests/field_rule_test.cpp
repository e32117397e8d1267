#include "lock/field_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace sentrik {
namespace {

std::string field_of(const std::string& line) {
  const Text field = entry_field(Text{line.data(), line.size()});
  return std::string(field.chars, field.length);
}

TEST(FieldRule, CutsTheEntryFieldOutOfTheLine) {
  struct Case {
    std::string line, field;
  };
  const Case cases[] = {
      {"", ""},
      {"    ", ""},
      {"secret", "secret"},
      {"   secret", "secret"},             // blanks before are skipped
      {"secret ", "secret "},             // blanks after belong to it
      {"secret,more text", "secret"},     // a comma ends it
      {"secret,", "secret"},
      {",secret", ""},
      {"\"secret\"", "secret"},           // between quotes
      {"  \"secret\"tail", "secret"},     // what follows the closing quote is dropped
      {"\"secret", "secret"},             // no closing quote: the rest of the line
      {"\" lead,ing \"", " lead,ing "},   // blanks and commas belong between quotes
      {"\"\"", ""},
      {"\"", ""},
      {"se\"cret\"", "se\"cret\""},       // a quote after the first character is ordinary
      {"a, \"b\"", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(field_of(c.line), c.field) << '[' << c.line << ']';
}

// Over every short line of the characters that matter: a field never starts
// with a double quote (so such a password can never be typed), and one that
// starts with a blank or holds a comma came from between quotes.
TEST(FieldRule, NoLineGivesAFieldStartingWithAQuote) {
  const std::string alphabet = "a\" ,";
  for (int length = 0; length <= 5; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= alphabet.size();
    for (int n = 0; n < combinations; ++n) {
      std::string line;
      for (int i = 0, k = n; i < length; ++i, k /= alphabet.size()) line += alphabet[k % 4];
      const std::string field = field_of(line);
      ASSERT_NE(field.substr(0, 1), "\"") << '[' << line << ']';
      const bool quoted = line.find_first_not_of(' ') != std::string::npos &&
                          line[line.find_first_not_of(' ')] == '"';
      if (!quoted) {
        ASSERT_EQ(field.find(','), std::string::npos) << '[' << line << ']';
        ASSERT_NE(field.substr(0, 1), " ") << '[' << line << ']';
      }
    }
  }
}

// A password said to be typable comes back whole from the line typed that
// way; one said not to be never comes back from either way of typing it.
TEST(FieldRule, HowToTypeKeepsItsPromise) {
  const std::string passwords[] = {"plain", "trail ", "mid\"quote", " lead", "a,b", "",
                                   std::string(255, 'x'), std::string(254, ','), "\"q",
                                   " a\"b", std::string(255, ','), "tab\t", std::string(256, 'y')};
  for (const std::string& password : passwords) {
    const Typing typing = how_to_type(Text{password.data(), password.size()});
    const std::string plain = password.substr(0, 255);
    const std::string quoted = ("\"" + password).substr(0, 255);
    const bool typable = typing == Typing::kAsItIs || typing == Typing::kInQuotes;
    const bool any_printable = password.find('\t') == std::string::npos;
    if (typing == Typing::kAsItIs) {
      EXPECT_EQ(field_of(plain), password) << password;
    }
    if (typing == Typing::kInQuotes) {
      EXPECT_EQ(field_of(quoted), password) << password;
    }
    if (!typable && any_printable) {
      EXPECT_NE(field_of(plain), password) << password;
      EXPECT_NE(field_of(quoted), password) << password;
    }
  }
}

}  // namespace
}  // namespace sentrik
