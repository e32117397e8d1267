// Files from outside opened as data: whatever the name holds, the open comes
// back at once, and only a regular file within the bound is kept.
#include "posix/checked_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "posix/write_all.h"

namespace sentrik {
namespace {

// Gives each test a new folder under /tmp, which goes with all its contents when the test ends,
// passed or failed.
class CheckedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal: mkdtemp writes the name it chose over the X's.
    char name[] = "/tmp/sentrik-checked-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { (void)!std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string at(const char* name) const { return dir_ + "/" + name; }
  // An existing file is emptied and refilled in place, so a descriptor already open on it sees the
  // new bytes.
  void write_file(const char* name, const std::string& bytes) const {
    const UniqueFd fd(open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    ASSERT_TRUE(write_all(fd.get(), bytes));
  }

  std::string dir_;
};

TEST_F(CheckedFileTest, OnlyARegularFileWithinTheBoundIsKept) {
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);  // no writer: a plain open would wait for ever
  ASSERT_EQ(mkdir(at("folder").c_str(), 0700), 0);
  // The target is relative, so it resolves beside the link; it dangles until the next line makes
  // the file.
  ASSERT_EQ(symlink("plain", at("link").c_str()), 0);
  write_file("plain", "two\nlines\n");
  // One byte over the bound of 100 that each case below passes.
  write_file("large", std::string(101, 'x'));
  const struct {
    std::string path;
    int flags;
    const char* why;  // empty: kept
  } cases[] = {
      {at("fifo"), O_RDONLY, "the file F is a FIFO (named pipe), not a regular file"},
      {at("fifo"), O_RDWR | O_CREAT, "the file F is a FIFO (named pipe), not a regular file"},
      {at("folder"), O_RDONLY, "the file F is a folder, not a regular file"},
      {"/dev/null", O_RDONLY, "the file F is a character device, not a regular file"},
      {at("large"), O_RDONLY, "the file F is too large (101 bytes; at most 100)"},
      {at("link"), O_RDONLY | O_NOFOLLOW, "the file F is a symbolic link, which is refused"},
      {at("link"), O_RDONLY, ""},
      {at("plain"), O_RDONLY, ""},
  };
  for (const auto& c : cases) {
    const Result<std::optional<CheckedFile>> file = open_checked(AT_FDCWD, c.path, c.flags, 100, "the file F");
    if (*c.why != '\0') {
      EXPECT_FALSE(file) << c.path;
      EXPECT_EQ(file.why(), c.why) << c.path;
      continue;
    }
    ASSERT_TRUE(file) << c.path << ": " << file.why();
    // Success alone does not mean a file: the optional inside is empty when none exists, so it is
    // checked before `**file` reaches through both.
    ASSERT_TRUE(file->has_value()) << c.path;
    const Result<std::string> text = read_checked(**file, 100, "the file F");
    ASSERT_TRUE(text) << text.why();
    EXPECT_EQ(*text, "two\nlines\n");
    EXPECT_EQ(fcntl((*file)->fd.get(), F_GETFL) & O_NONBLOCK, 0) << "a regular file is read plainly";
    // No case asks for O_CLOEXEC, so the open has to add it by itself.
    EXPECT_NE(fcntl((*file)->fd.get(), F_GETFD) & FD_CLOEXEC, 0);
  }
}

TEST_F(CheckedFileTest, NoFileIsNoErrorAndAFileThatGrowsIsCutOff) {
  const Result<std::optional<CheckedFile>> none = open_checked(AT_FDCWD, at("missing"), O_RDONLY, 100, "F");
  ASSERT_TRUE(none) << none.why();
  EXPECT_FALSE(none->has_value());

  write_file("growing", "short");
  // Five bytes now, well within 8000, so the check at the open passes.
  const Result<std::optional<CheckedFile>> file = open_checked(AT_FDCWD, at("growing"), O_RDONLY, 8000, "F");
  ASSERT_TRUE(file && file->has_value());
  write_file("growing", std::string(9000, 'x'));  // after the check, before the read
  const Result<std::string> text = read_checked(**file, 8000, "F");
  EXPECT_FALSE(text);
  // The bound has to hold again while reading: the size seen at the open was 5, yet 9000 bytes are
  // there. The reason gives only the bound, where a refusal at the open also names the size (101
  // bytes above).
  EXPECT_EQ(text.why(), "F is too large (more than 8000 bytes)");
}

}  // namespace
}  // namespace sentrik
