/*
 * Runs owner_label over a table of UTF-8 labels, expecting either the code page 437 bytes or a
 * refusal that gives the reason.
 */
#include "host/settings/owner_label.h"

#include <gtest/gtest.h>

namespace sentrik::host {
namespace {

struct LabelCase {
  std::string utf8;
  std::string cp437;    // when accepted
  const char* refusal;  // a part of the reason, or nullptr
};

// The limit of 55 is tried from both sides and in characters, not bytes: 54 letters and an é are
// 56 bytes but 55 characters, and pass, while 56 letters do not.
const LabelCase kLabels[] = {
    {"Ann", "Ann", nullptr},
    {"", "", nullptr},
    {"Caf\xc3\xa9 M\xc3\xbcller", "Caf\x82 M\x81ller", nullptr},       // é ü
    {"\xe2\x99\xa5 \xce\xb1\xc3\x9f", "\x03 \xe0\xe1", nullptr},         // ♥ αß
    {"\xce\xb2", "", "U+03B2"},  // β is not ß
    {std::string(55, 'x'), std::string(55, 'x'), nullptr},
    {std::string(54, 'x') + "\xc3\xa9", std::string(54, 'x') + "\x82", nullptr},  // counts characters
    {std::string(56, 'x'), "", "56 characters long; the greeting has room for 55"},
    {"Euro \xe2\x82\xac", "", "U+20AC"},
    {"tab\there", "", "U+0009"},
    {"bad \xc3", "", "not valid UTF-8"},
    {"bad \xc0\xaf", "", "not valid UTF-8"},  // an overlong '/'
    {"\xed\xa0\x80", "", "not valid UTF-8"},  // a surrogate
};

TEST(OwnerLabel, AcceptsWhatCodePage437ShowsWithinRoom) {
  for (const LabelCase& c : kLabels) {
    const Result<std::string> label = owner_label(c.utf8);
    if (c.refusal == nullptr) {
      // ASSERT rather than EXPECT, because the next line dereferences the result and must not run
      // on a refusal.
      ASSERT_TRUE(label) << c.utf8 << ": " << label.why();
      EXPECT_EQ(*label, c.cp437) << c.utf8;
    } else {
      EXPECT_FALSE(label) << c.utf8;
      EXPECT_NE(label.why().find(c.refusal), std::string::npos) << c.utf8 << ": " << label.why();
    }
  }
}

}  // namespace
}  // namespace sentrik::host
