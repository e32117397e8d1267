// A command run in place of a child that a test started, its program named
// by a path or found on $PATH: the one exec of the tests' children.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sentrik::host::testing {

// Returns only when the command cannot run, having said why: the status for
// the child to end with.
inline int exec_command(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
  return 127;
}

}  // namespace sentrik::host::testing
