#include "host/settings/settings_text.h"

#include <gtest/gtest.h>

namespace sentrik::host {
namespace {

struct GoodCase {
  const char* text;
  std::optional<std::string> owner;
  std::optional<std::string> password;
  std::optional<std::string> check = std::nullopt;
};

const GoodCase kGood[] = {
    {"", std::nullopt, std::nullopt},
    {"# only a comment\n\n   \n", std::nullopt, std::nullopt},
    {"owner = Ann\n", "Ann", std::nullopt},
    {"owner=Ann Smith", "Ann Smith", std::nullopt},  // no final newline
    {"  owner   =   Room #5  \r\n", "Room #5", std::nullopt},
    {"owner =\n", "", std::nullopt},
    {"password = $argon2id$v=19$x\nowner = B\n", "B", "$argon2id$v=19$x"},
    {"   # indented comment\npassword = a=b\n", std::nullopt, "a=b"},
    {"check = account\n", std::nullopt, std::nullopt, "account"},
    {"password = h\ncheck =  password \n", std::nullopt, "h", "password"},
};

TEST(SettingsText, ParsesKeyValueLines) {
  for (const GoodCase& c : kGood) {
    const Result<SettingsValues> parsed = parse_settings(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.why();
    EXPECT_EQ(parsed->owner, c.owner) << c.text;
    EXPECT_EQ(parsed->password, c.password) << c.text;
    EXPECT_EQ(parsed->check, c.check) << c.text;
  }
}

struct BadCase {
  const char* text;
  int line;
  const char* reason;  // a part of the message
};

const BadCase kBad[] = {
    {"owner Ann\n", 1, "expected 'key = value'"},
    {"# fine\ncolour = red\n", 2, "unknown setting 'colour'"},
    {"owner = A\nowner = B\n", 2, "owner is set a second time (first on line 1)"},
    {"password = x\n\npassword = y\n", 3, "password is set a second time"},
    {"owner = A\n= value\n", 2, "unknown setting ''"},
    {"check = account\ncheck = account\n", 2, "check is set a second time"},
    {"# x\ncheck = Account\n", 2, "check is 'Account'; it is 'password' or 'account'"},
    {"check =\n", 1, "check is ''"},
};

TEST(SettingsText, RefusesMalformedLinesWithTheirNumber) {
  for (const BadCase& c : kBad) {
    const Result<SettingsValues> parsed = parse_settings(c.text);
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.why().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << parsed.why();
    EXPECT_NE(parsed.why().find(c.reason), std::string::npos) << c.text << " gave: " << parsed.why();
  }
}

TEST(SettingsText, RefusesANulByteOnItsOwnLine) {
  for (const auto& [text, line] : {std::pair<std::string_view, int>{std::string_view("owner = A\0B\n", 12), 1},
                                   {std::string_view("# x\nowner = A\n\npass\0word = b\n", 29), 4}}) {
    const Result<SettingsValues> parsed = parse_settings(text);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parsed.why(), "line " + std::to_string(line) + ": it holds a NUL byte");
  }
}

TEST(SettingsText, SettingReplacesItsLineAndKeepsTheRest) {
  const std::string before = "# mine\nowner = Ann\n\npassword = old\n# end\n";
  EXPECT_EQ(with_setting(before, "password", "new"), "# mine\nowner = Ann\n\npassword = new\n# end\n");
  EXPECT_EQ(with_setting("owner = Ann", "password", "h"), "owner = Ann\npassword = h\n");
  EXPECT_EQ(with_setting("#owner = old\n", "owner", "Bo"), "#owner = old\nowner = Bo\n");
}

TEST(SettingsText, ANewFileGetsAHeaderThatParses) {
  const std::string text = with_setting("", "owner", "Ann");
  EXPECT_EQ(text.rfind("owner = Ann\n"), text.size() - 12);
  const Result<SettingsValues> parsed = parse_settings(text);
  ASSERT_TRUE(parsed) << parsed.why();
  EXPECT_EQ(parsed->owner, "Ann");
}

}  // namespace
}  // namespace sentrik::host
