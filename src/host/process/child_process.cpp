#include "host/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "host/process/refusal.h"
#include "posix/retry.h"

namespace sentrik::host {

namespace {

// Nothing else reaps the program's children, so this is never seen in
// practice; it is no success, and what the child left is unknown.
constexpr RunEnd kGoneUnseen{RunEnd::Kind::kKilled, 0};

// The end a wait status tells.
RunEnd run_end(int wait_status) {
  if (WIFEXITED(wait_status)) return {RunEnd::Kind::kExited, WEXITSTATUS(wait_status)};
  return {RunEnd::Kind::kKilled, WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0};
}

}  // namespace

Result<pid_t> fork_process() {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return system_failure("fork");
  return pid;
}

RunEnd wait_for_end(pid_t pid) {
  int wait_status = 0;
  const pid_t got = retry_on_signal([&] { return waitpid(pid, &wait_status, 0); });
  return got == pid ? run_end(wait_status) : kGoneUnseen;
}

namespace {

// run_command's body; standard output into `into` when it is given.
Result<RunEnd> spawn_and_wait(const std::vector<std::string>& command, CommandOutput output,
                              std::optional<int> into, std::optional<std::chrono::milliseconds> most) {
  if (command.empty()) return failure("no command to run");
  std::vector<char*> arguments;
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  // posix_spawn, not fork: the lock's threads may hold locks a forked copy
  // would wait on.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output == CommandOutput::kNowhere) {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
  }
  if (into) posix_spawn_file_actions_adddup2(&actions, *into, STDOUT_FILENO);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return failure("could not run " + command[0] + ": " + std::strerror(spawned));
  if (!most) return wait_for_end(pid);

  // Polled: the program's signals are taken elsewhere, and a command that
  // is waited for ends within milliseconds.
  constexpr std::chrono::milliseconds kPoll{5};
  const auto deadline = std::chrono::steady_clock::now() + *most;
  for (;;) {
    int wait_status = 0;
    const pid_t got = waitpid(pid, &wait_status, WNOHANG);
    if (got == pid) return run_end(wait_status);
    if (got < 0 && errno != EINTR) return kGoneUnseen;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPoll);
  }
  kill(pid, SIGKILL);
  return wait_for_end(pid);
}

}  // namespace

Result<RunEnd> run_command(const std::vector<std::string>& command, CommandOutput output,
                           std::optional<std::chrono::milliseconds> most) {
  return spawn_and_wait(command, output, std::nullopt, most);
}

Result<RunEnd> run_command_into(const std::vector<std::string>& command, int into,
                                std::chrono::milliseconds most) {
  return spawn_and_wait(command, CommandOutput::kNowhere, into, most);
}

Result<ChildProcess> ChildProcess::start(const std::function<int()>& body) {
  const Result<pid_t> pid = fork_process();
  if (!pid) return pid.error();
  // The parent leaves here; what follows runs in the child alone.
  if (*pid > 0) return ChildProcess(*pid);
  int status;
  try {
    status = body();
  } catch (const std::exception& e) {
    status = stopped_on_fault(e.what());
  }
  // _exit skips the exit handlers and static destructors copied from the parent, but also the
  // flush of stdio, which is therefore done by hand.
  std::fflush(nullptr);
  _exit(status);
}

std::optional<RunEnd> ChildProcess::ended() {
  if (end_) return end_;
  int wait_status = 0;
  const pid_t got = waitpid(pid_, &wait_status, WNOHANG);
  if (got == pid_) end_ = run_end(wait_status);
  // With no child left to wait for, an end must still be recorded, or the loop in end_within would
  // not see one. Other failures leave it open, to be asked again.
  if (got < 0 && errno == ECHILD) end_ = kGoneUnseen;
  return end_;
}

RunEnd ChildProcess::wait() {
  if (!end_) end_ = wait_for_end(pid_);
  return *end_;
}

void ChildProcess::signal(int number) const {
  if (!end_) kill(pid_, number);
}

RunEnd ChildProcess::kill_now() {
  if (!end_) {
    kill(pid_, SIGKILL);
    end_ = wait_for_end(pid_);
  }
  return *end_;
}

RunEnd ChildProcess::end_within(int signal_number, std::chrono::milliseconds grace,
                                const std::function<Waited(std::chrono::steady_clock::time_point)>& wait) {
  signal(signal_number);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Each round asks first, so a child already gone is reaped without a wait; a wake-up for any
  // other reason goes round again with the same deadline.
  while (!ended()) {
    const Waited waited = wait(deadline);
    if (waited.deadline_passed) return kill_now();
    if (waited.pass_on != 0) signal(waited.pass_on);
  }
  return *ended();
}

}  // namespace sentrik::host
