/*
 * Sends a megabyte through a socket pair to a reading thread, then closes the reading end to see
 * the failure.
 */
#include "posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "posix/unique_fd.h"

namespace sentrik {
namespace {

TEST(WriteAll, WritesMoreThanOneWriteTakesAndFailsWhenNobodyReads) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  UniqueFd reader(ends[0]);
  const UniqueFd writer(ends[1]);
  const std::string bytes(1 << 20, 'x');  // more than the socket's buffer: writes come back short
  std::string read_back;
  // The reading must run alongside: the socket blocks, so write_all would never return once the
  // buffer filled.
  std::thread drain([&] {
    char chunk[4096];
    ssize_t got;
    // The size check ends the loop; the writer stays open, so another read would wait forever.
    while (read_back.size() < bytes.size() && (got = read(reader.get(), chunk, sizeof chunk)) > 0) {
      read_back.append(chunk, static_cast<size_t>(got));
    }
  });
  EXPECT_TRUE(write_all(writer.get(), bytes));
  drain.join();
  EXPECT_EQ(read_back, bytes);

  reader.reset();
  // By default SIGPIPE would kill the test before write could return its error.
  struct sigaction ignore {}, found {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &found);
  EXPECT_FALSE(write_all(writer.get(), "more"));
  sigaction(SIGPIPE, &found, nullptr);
  EXPECT_TRUE(write_all(writer.get(), ""));  // nothing to write: nothing fails
}

}  // namespace
}  // namespace sentrik
