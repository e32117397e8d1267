/*
 * Checks read_line against real pipes, and retry_on_signal with lambdas that set errno themselves.
 * Each pipe is filled and its write end closed before reading starts, so a read past the last byte
 * meets the end of input instead of blocking.
 */
#include "posix/read_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "posix/retry.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace sentrik {
namespace {

// A pipe holding `bytes`, its write end closed: the reader meets its end.
UniqueFd pipe_holding(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return UniqueFd();
  UniqueFd reader(ends[0]);
  const UniqueFd writer(ends[1]);
  // Nothing is reading yet, so the bytes have to fit in the pipe's buffer or this would block.
  if (!write_all(writer.get(), bytes)) return UniqueFd();
  return reader;
}

struct LineCase {
  const char* input;
  size_t capacity;
  bool any;
  const char* line;
};

TEST(ReadLine, ReadsOneLineWithoutItsNewlineAndDropsWhatDoesNotFit) {
  const LineCase cases[] = {
      {"abc\n", 8, true, "abc"},      {"abc", 8, true, "abc"},  // the end of input ends a line too
      {"\n", 8, true, ""},            {"", 8, false, ""},       // nothing at all: no line
      {"abcdef\n", 3, true, "abc"},   {"ab\r\n", 8, true, "ab\r"},
  };
  for (const LineCase& c : cases) {
    const UniqueFd fd = pipe_holding(c.input);
    ASSERT_TRUE(fd);
    char line[8] = {};
    // Starts at a wrong value, so the empty input shows that read_line sets the length to 0
    // itself.
    size_t length = 99;
    EXPECT_EQ(read_line(fd.get(), line, c.capacity, length), c.any) << c.input;
    EXPECT_EQ(std::string(line, length), c.line) << c.input;
  }
}

TEST(ReadLine, LeavesWhatFollowsTheNewlineForTheNextReader) {
  const UniqueFd fd = pipe_holding("a long first line\ntwo\n");
  ASSERT_TRUE(fd);
  char line[4];
  size_t length = 0;
  ASSERT_TRUE(read_line(fd.get(), line, sizeof line, length));
  // Four of the line's 17 characters fit; the other 13 and the newline are read and dropped, so
  // the next call starts at "two".
  EXPECT_EQ(std::string(line, length), "a lo");
  ASSERT_TRUE(read_line(fd.get(), line, sizeof line, length));
  EXPECT_EQ(std::string(line, length), "two");
  EXPECT_FALSE(read_line(fd.get(), line, sizeof line, length));
  EXPECT_EQ(length, 0u);
}

TEST(RetryOnSignal, CallsAgainOnlyWhileASignalCutTheCallShort) {
  int calls = 0;
  const int got = retry_on_signal([&] {
    // Calls 1 and 2 look interrupted; the third gives 7.
    if (++calls < 3) return errno = EINTR, -1;
    return 7;
  });
  EXPECT_EQ(got, 7);
  EXPECT_EQ(calls, 3);
  calls = 0;
  const long failed = retry_on_signal([&] {
    ++calls;
    return errno = EBADF, -1L;
  });
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sentrik
