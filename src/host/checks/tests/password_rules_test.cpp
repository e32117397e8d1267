#include "host/checks/password_rules.h"

#include <gtest/gtest.h>

namespace sentrik::host {
namespace {

struct RuleCase {
  std::string password;
  const char* refusal;  // a part of the reason, or nullptr when it can be typed
};

const RuleCase kRules[] = {
    {"hunter2", nullptr},
    {"a b c", nullptr},
    {"trailing ", nullptr},              // trailing blanks belong to the field
    {"mid\"quote", nullptr},             // a quote after the first character is ordinary
    {" leading", nullptr},               // typed as "" leading"
    {"one,two", nullptr},                // typed as "one,two"
    {"~!@#$%^&*()_+{}|:<>?", nullptr},
    {std::string(255, 'x'), nullptr},
    {std::string(254, ','), nullptr},    // quoted: the quote and 254 fit in 255
    {"", nullptr},                       // Enter alone: typable, and refused elsewhere
    {"tab\there", "codes 32 to 126"},
    {"caf\xc3\xa9", "codes 32 to 126"},
    {"del\x7f", "codes 32 to 126"},
    {std::string(256, 'x'), "256 characters long"},
    {"\"quoted", "starts with a double quote"},
    {" lead\"q", "where a double quote would end it"},
    {"a,b\"", "where a double quote would end it"},
    {std::string(255, ','), "room for 254"},
    {" " + std::string(254, 'y'), "room for 254"},
};

TEST(PasswordRules, RefusesExactlyThePasswordsThatCanNeverBeTyped) {
  for (const RuleCase& c : kRules) {
    const Result<void> can = typable(c.password);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(can) << "'" << c.password << "': " << can.why();
    } else {
      ASSERT_FALSE(can) << "'" << c.password << "'";
      EXPECT_NE(can.why().find(c.refusal), std::string::npos) << "'" << c.password << "': " << can.why();
    }
  }
}

TEST(PasswordRules, QuotesAreNeededForALeadingBlankOrAComma) {
  EXPECT_TRUE(needs_quotes(" a"));
  EXPECT_TRUE(needs_quotes("a,b"));
  EXPECT_FALSE(needs_quotes("a b "));
  EXPECT_FALSE(needs_quotes(""));
}

}  // namespace
}  // namespace sentrik::host
