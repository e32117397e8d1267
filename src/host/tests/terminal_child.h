// A program started on a pseudo-terminal of its own, 80 x 25, as a person at
// a terminal would start it; the one start of the tests' and the
// benchmarks' runs on a terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/process/child_process.h"
#include "host/process/run_end.h"

namespace sentrik::host::testing {

struct TerminalChild {
  int pty = -1;                         // the terminal's other side
  std::optional<ChildProcess> process;  // none when it could not be started
};

// `command` (its program named by a path) with TERM=xterm-256color and the
// `environment` entries (NAME=value) added to this process's own; an entry
// NAME alone takes NAME away.
TerminalChild start_on_terminal(const std::vector<std::string>& command,
                                const std::vector<std::string>& environment = {});

// A child's end as a shell reports it: 128 + N for signal N.
int exit_status(const RunEnd& end);

}  // namespace sentrik::host::testing
