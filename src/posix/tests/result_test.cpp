/*
 * One reason is created at the bottom and climbs through Results of int, text and void back to
 * int, each level handing on just error(), so the test can compare the last reason with the first.
 * Successes are checked for an empty reason.
 */
#include "posix/result.h"

#include <gtest/gtest.h>

#include <string>

namespace sentrik {
namespace {

Result<int> refused() { return failure("the file is gone"); }

Result<std::string> passed_up_as_text() {
  const Result<int> number = refused();
  if (!number) return number.error();
  return std::to_string(*number);
}

Result<void> passed_up_as_step() {
  const Result<std::string> text = passed_up_as_text();
  if (!text) return text.error();
  return {};
}

Result<int> passed_up_from_step() {
  if (const Result<void> step = passed_up_as_step(); !step) return step.error();
  return 1;
}

TEST(Result, AFailurePassesUpThroughResultsOfOtherTypesWithItsReason) {
  const Result<int> back = passed_up_from_step();
  ASSERT_FALSE(back);
  EXPECT_EQ(back.why(), "the file is gone");
}

TEST(Result, AValueIsASuccessWithNoReason) {
  Result<std::string> text = std::string("seven");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "seven");
  EXPECT_EQ(text->size(), 5u);
  EXPECT_EQ(text.why(), "");
  // With no value to carry, a default-made Result<void> is the success.
  EXPECT_TRUE(Result<void>());
}

}  // namespace
}  // namespace sentrik
