/*
 * Checks who owns a descriptor, and when it is closed, by asking the kernel about the bare number
 * kept after the owner has changed or gone. A closed number can be handed out again by the next
 * open, so each check comes before another open could reuse it.
 */
#include "posix/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace sentrik {
namespace {

// F_GETFD just reads the descriptor's flags: it fails on a closed number and alters nothing on an
// open one.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

int new_descriptor() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoesAndNothingWhenEmpty) {
  int fd = -1;
  {
    const UniqueFd held(new_descriptor());
    fd = held.get();
    ASSERT_TRUE(held);
    ASSERT_TRUE(is_open(fd));
  }
  EXPECT_FALSE(is_open(fd));
  const UniqueFd empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), -1);
}

TEST(UniqueFd, AMoveHandsTheDescriptorOnAndLeavesTheOldOwnerEmpty) {
  UniqueFd first(new_descriptor());
  const int fd = first.get();
  UniqueFd second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the point of the test
  EXPECT_EQ(second.get(), fd);
  UniqueFd third(new_descriptor());
  const int replaced = third.get();
  third = std::move(second);
  EXPECT_FALSE(is_open(replaced));  // the one it held is closed
  EXPECT_EQ(third.get(), fd);
  EXPECT_TRUE(is_open(fd));
}

TEST(UniqueFd, ReleaseGivesItUpOpenAndResetAndCloseCloseIt) {
  UniqueFd held(new_descriptor());
  const int released = held.release();
  EXPECT_FALSE(held);
  EXPECT_TRUE(is_open(released));
  held.reset(released);
  // Opened while `released` is still open, so the two numbers differ.
  const int next = new_descriptor();
  held.reset(next);
  EXPECT_FALSE(is_open(released));
  EXPECT_EQ(held.close(), 0);
  EXPECT_FALSE(held);
  EXPECT_FALSE(is_open(next));
  EXPECT_EQ(held.close(), 0);  // nothing held: nothing to close
}

}  // namespace
}  // namespace sentrik
