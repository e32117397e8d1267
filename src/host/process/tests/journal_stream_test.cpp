// A line's priority is marked only for the journal's own stream.
#include "host/process/journal_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace sentrik::host {
namespace {

// What say_at wrote to standard error, pointed at a file, with
// JOURNAL_STREAM naming that file (`named`), another one, or nothing.
std::string said(int priority, const std::string& line, const char* named) {
  char path[] = "/tmp/sentrik-journal-stream.XXXXXX";
  const int file = mkstemp(path);
  EXPECT_GE(file, 0);
  struct stat st;
  EXPECT_EQ(fstat(file, &st), 0);
  const std::string ours = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  if (named == nullptr) {
    unsetenv("JOURNAL_STREAM");
  } else {
    setenv("JOURNAL_STREAM", std::string(named) == "this file" ? ours.c_str() : named, 1);
  }
  say_at(priority, line);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  unsetenv("JOURNAL_STREAM");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  return text.str();
}

TEST(JournalStream, OnlyTheJournalsStreamReadsThePriority) {
  EXPECT_EQ(said(LOG_WARNING, "no lock was started", "this file"), "<4>no lock was started\n");
  EXPECT_EQ(said(LOG_INFO, "following logind", "this file"), "<6>following logind\n");
  // Started under systemd, its standard error since pointed elsewhere.
  EXPECT_EQ(said(LOG_WARNING, "no lock was started", "1:2"), "no lock was started\n");
  EXPECT_EQ(said(LOG_WARNING, "no lock was started", nullptr), "no lock was started\n");
}

}  // namespace
}  // namespace sentrik::host
