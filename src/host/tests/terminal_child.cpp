/*
 * Starts a command on a new pseudo-terminal and turns the way a run ended into a single number.
 * The caller keeps one side of the terminal in the returned TerminalChild, while the child takes
 * the other as its controlling terminal, adjusts its environment and executes the command. A
 * failed start returns pty -1 and no process.
 */
#include "host/tests/terminal_child.h"

#include <pty.h>
#include <stdlib.h>
#include <unistd.h>
#include <utmp.h>

#include <utility>

#include "host/process/refusal.h"
#include "host/process/tests/exec_command.h"

namespace sentrik::host::testing {

TerminalChild start_on_terminal(const std::vector<std::string>& command,
                                const std::vector<std::string>& environment) {
  TerminalChild started;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  if (openpty(&started.pty, &terminal, nullptr, nullptr, &size) != 0) {
    started.pty = -1;
    return started;
  }
  Result<ChildProcess> child = ChildProcess::start([&]() -> int {
    close(started.pty);
    if (login_tty(terminal) != 0) return 127;
    setenv("TERM", "xterm-256color", 1);
    for (const std::string& entry : environment) {
      if (entry.find('=') == std::string::npos) {
        unsetenv(entry.c_str());
      } else {
        // putenv keeps the pointer, not a copy, so the entry has to outlive the exec below.
        putenv(const_cast<char*>(entry.c_str()));
      }
    }
    return exec_command(command);
  });
  // While this process held that side open, reads on the pty would not report its closing.
  close(terminal);
  if (child) {
    started.process.emplace(std::move(*child));
  } else {
    close(started.pty);
    started.pty = -1;
  }
  return started;
}

int exit_status(const RunEnd& end) {
  switch (end.kind) {
    case RunEnd::Kind::kExited: return end.number;
    case RunEnd::Kind::kKilled: return kExitSignalBase + end.number;
    case RunEnd::Kind::kNotStarted: break;
  }
  return -1;
}

}  // namespace sentrik::host::testing
