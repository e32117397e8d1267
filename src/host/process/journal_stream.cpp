/*
 * Marks a line with its priority only when standard error is the stream named in the environment,
 * asked afresh at each line.
 */
#include "host/process/journal_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sentrik::host {

bool stderr_is_journal() {
  const char* named = std::getenv("JOURNAL_STREAM");
  struct stat st;
  if (named == nullptr || fstat(STDERR_FILENO, &st) != 0) return false;
  // Compared as text: device 8 and inode 42 give "8:42".
  const std::string ours = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return ours == named;
}

void say_at(int priority, const std::string& line) {
  if (stderr_is_journal()) {
    std::fprintf(stderr, "<%d>%s\n", priority, line.c_str());
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace sentrik::host
