#include "pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sentrik::bench {

PtyRun::PtyRun(const std::vector<std::string>& command) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ns_ = now_ns();
  child_ = forkpty(&pty_, nullptr, nullptr, &size);
  if (child_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
}

PtyRun::~PtyRun() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (pty_ >= 0) close(pty_);
}

void PtyRun::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(pty_, keys.data(), keys.size());
    if (n <= 0) return;
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

// The count of bytes read: 0 when none came in time, -1 once the terminal's
// other side is closed.
ssize_t PtyRun::read_some(Burst& burst, int timeout_ms) {
  pollfd in{pty_, POLLIN, 0};
  if (poll(&in, 1, timeout_ms) <= 0) return 0;
  char buffer[4096];
  const ssize_t n = read(pty_, buffer, sizeof buffer);
  if (n <= 0) return -1;
  const int64_t at = now_ns();
  if (burst.first_ns == 0) burst.first_ns = at;
  burst.last_ns = at;
  burst.bytes.append(buffer, static_cast<size_t>(n));
  burst.arrivals.emplace_back(burst.bytes.size(), at);
  return n;
}

int64_t PtyRun::Burst::time_of(std::string_view text) const {
  const size_t at = bytes.find(text);
  if (at == std::string::npos) return 0;
  for (const auto& [end, when] : arrivals)
    if (end >= at + text.size()) return when;
  return 0;
}

PtyRun::Burst PtyRun::read_burst(int quiet_ms, int first_within_ms) {
  Burst burst;
  const int64_t give_up = now_ns() + int64_t{first_within_ms} * 1'000'000;
  while (burst.first_ns == 0 && now_ns() < give_up) {
    if (read_some(burst, 10) < 0) return burst;
  }
  while (burst.first_ns != 0 && now_ns() - burst.last_ns < int64_t{quiet_ms} * 1'000'000) {
    if (read_some(burst, 1) < 0) return burst;
  }
  return burst;
}

PtyRun::Burst PtyRun::read_until(std::string_view marker, int quiet_ms, int within_ms) {
  Burst burst;
  const int64_t give_up = now_ns() + int64_t{within_ms} * 1'000'000;
  while (burst.bytes.find(marker) == std::string::npos && now_ns() < give_up) {
    if (read_some(burst, 10) < 0) return burst;
  }
  while (now_ns() - burst.last_ns < int64_t{quiet_ms} * 1'000'000) {
    if (read_some(burst, 1) < 0) return burst;
  }
  return burst;
}

PtyRun::Burst PtyRun::read_for(int ms) {
  Burst burst;
  const int64_t until = now_ns() + int64_t{ms} * 1'000'000;
  while (now_ns() < until) {
    if (read_some(burst, 1) < 0) break;
  }
  return burst;
}

PtyRun::Burst PtyRun::read_to_exit(int64_t& ended_ns, int& status) {
  Burst burst;
  for (;;) {
    if (read_some(burst, 1) < 0) break;
    int how = 0;
    if (waitpid(child_, &how, WNOHANG) == child_) {
      ended_ns = now_ns();
      child_ = -1;
      status = WIFSIGNALED(how) ? 128 + WTERMSIG(how) : WEXITSTATUS(how);
      while (read_some(burst, 0) > 0) {
      }
      return burst;
    }
  }
  int how = 0;
  waitpid(child_, &how, 0);
  ended_ns = now_ns();
  child_ = -1;
  status = WIFSIGNALED(how) ? 128 + WTERMSIG(how) : WEXITSTATUS(how);
  return burst;
}

}  // namespace sentrik::bench
