/*
 * Starts child processes and turns their wait statuses into a RunEnd. run_program() blocks until
 * another program ends, while ChildProcess runs a function in a forked copy and lets the parent
 * poll, signal or kill it. Both fork through fork_process(), and a ChildProcess remembers the end
 * once it is known, since a child can be reaped only once.
 */
#include "host/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "host/exit_status.h"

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
  // Text still buffered at the fork would be copied into the child and printed twice, once by each
  // process.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return system_failure("fork");
  return pid;
}

RunEnd wait_for_end(pid_t pid) {
  int wait_status = 0;
  pid_t got;
  // A signal handled in the parent interrupts waitpid with EINTR, which says nothing about the
  // child, so the wait starts again.
  do {
    got = waitpid(pid, &wait_status, 0);
  } while (got < 0 && errno == EINTR);
  return got == pid ? run_end(wait_status) : kGoneUnseen;
}

// `arguments` must begin with the program's own name, as argv[0]. A failure comes back only when
// the fork fails; a program that cannot be started shows up as a normal exit with kExitFault.
Result<RunEnd> run_program(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const Result<pid_t> pid = fork_process();
  if (!pid) return failure(pid.why());
  if (*pid == 0) {
    // execv returns only when it failed, so the lines after it are the error path.
    execv(path.c_str(), argv.data());
    std::fprintf(stderr, "sentrik: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    _exit(kExitFault);
  }
  return wait_for_end(*pid);
}

Result<ChildProcess> ChildProcess::start(const std::function<int()>& body) {
  const Result<pid_t> pid = fork_process();
  if (!pid) return failure(pid.why());
  if (*pid > 0) return ChildProcess(*pid);
  int status;
  try {
    status = body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", e.what());
    status = kExitFault;
  }
  // _exit skips the exit handlers and static destructors copied from the parent, and with them the
  // usual flush, so the flush is done by hand.
  std::fflush(nullptr);
  _exit(status);
}

std::optional<RunEnd> ChildProcess::ended() {
  // Once the child is reaped its number may go to another process, so a known end is returned
  // without waiting again, and signal() and kill_now() send nothing.
  if (end_) return end_;
  int wait_status = 0;
  const pid_t got = waitpid(pid_, &wait_status, WNOHANG);
  if (got == pid_) end_ = run_end(wait_status);
  if (got < 0 && errno == ECHILD) end_ = kGoneUnseen;
  return end_;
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

}  // namespace sentrik::host
