// The notice's first line is the lock's own fixed text: this test's build
// of the notice screen finds a version header of another project version
// first (bumped_version/), and the title stays as the fixture has it.
#include <gtest/gtest.h>

#include "lock/tests/lock_run.h"
#include "lock/tests/notice_rows.h"

namespace sentrik::testing {
namespace {

TEST(NoticeTitle, IsTheFixedTextWhateverTheProjectsVersion) {
  const std::vector<std::string> notice = notice_rows("Ada");
  ASSERT_FALSE(notice.empty());
  EXPECT_EQ(notice[0], "Sentrik v2.8 ");
  LockRun run("secret");
  run.type_entries({"secret"});
  ASSERT_EQ(run.run(), LockResult::kMatched);
  ASSERT_FALSE(run.screens_at_enter.empty());
  EXPECT_EQ(row_of(run.screens_at_enter[0], 1), padded(notice[0]));
}

}  // namespace
}  // namespace sentrik::testing
