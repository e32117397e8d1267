// Every child of the program is forked, reaped and killed here: the lock
// runs of the supervisor, the guard that --detach sends on its way, and the
// commands the program runs (tmux, and the detached locks that
// --follow-logind starts).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/process/run_end.h"
#include "posix/result.h"

namespace sentrik::host {

// A fork, what is buffered for standard output and error written first, so
// that neither side writes it again: the child's pid, 0 in the child.
Result<pid_t> fork_process();

// Waits for `pid`, a child, to end; a child gone unseen ends as killed.
RunEnd wait_for_end(pid_t pid);

// Where a command run by the program writes.
enum class CommandOutput { kNowhere, kInherited };

// Runs `command` (its program named by a path, or found on $PATH; no shell)
// with no input, its output as `output` says, every signal at its default
// and none blocked, and waits for its end; `most`, when given, at most: then
// it is killed. Its end, or why it could not run.
Result<RunEnd> run_command(const std::vector<std::string>& command, CommandOutput output,
                           std::optional<std::chrono::milliseconds> most);

// The same, its standard output written into the descriptor `into` (which
// the caller reads afterwards), its standard error nowhere, and killed after
// `most`.
Result<RunEnd> run_command_into(const std::vector<std::string>& command, int into,
                                std::chrono::milliseconds most);

class ChildProcess {
 public:
  // Forks; the child runs `body` and ends with its status, never returning
  // into the caller's code. An exception out of `body` is a fault.
  static Result<ChildProcess> start(const std::function<int()>& body);
  ~ChildProcess() = default;
  ChildProcess(ChildProcess&&) = default;
  ChildProcess& operator=(ChildProcess&&) = default;

  pid_t pid() const { return pid_; }
  // Its end, once it has ended; never waits.
  std::optional<RunEnd> ended();
  // Waits for its end.
  RunEnd wait();
  void signal(int number) const;
  // Killed outright, and reaped.
  RunEnd kill_now();

  // What a wait of end_within saw: its deadline passed, or an ending signal
  // to pass on to the child (0: none).
  struct Waited {
    bool deadline_passed = false;
    int pass_on = 0;
  };
  // Ends the child: sent `signal_number` now, killed outright once `grace`
  // has passed, reaped either way. `wait` sleeps until the deadline or an
  // event (the child's end among them) and says what it saw.
  RunEnd end_within(int signal_number, std::chrono::milliseconds grace,
                    const std::function<Waited(std::chrono::steady_clock::time_point)>& wait);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  std::optional<RunEnd> end_;
};

}  // namespace sentrik::host
