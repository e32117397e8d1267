#include "host/machine/detach.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/process/child_process.h"
#include "host/process/refusal.h"

namespace sentrik::host {

namespace {

// The caller's side: 0 for the guard's word, else the guard's end.
int wait_for_word(pid_t guard, int listen_fd) {
  char byte;
  ssize_t got;
  do {
    got = read(listen_fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  close(listen_fd);
  if (got == 1) return kExitSuccess;
  const RunEnd end = wait_for_end(guard);
  if (end.kind == RunEnd::Kind::kExited) return end.number;
  return end.number > 0 ? kExitSignalBase + end.number : kExitFault;
}

}  // namespace

std::optional<int> Detachment::split() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return refuse(std::string("--detach: could not make a pipe: ") + std::strerror(errno));
  }
  const Result<pid_t> guard = fork_process();
  if (!guard) {
    close(ends[0]);
    close(ends[1]);
    return refuse("--detach: could not start the guard: " + guard.why());
  }
  if (*guard > 0) {
    close(ends[1]);
    return wait_for_word(*guard, ends[0]);
  }
  close(ends[0]);
  tell_fd_ = ends[1];
  if (setsid() < 0) {
    std::fprintf(stderr, "sentrik: --detach: could not leave the caller's session: %s\n", std::strerror(errno));
    _exit(kExitRefused);
  }
  return std::nullopt;
}

void Detachment::locked() {
  if (tell_fd_ < 0) return;
  if (write(tell_fd_, "L", 1) != 1) {
    std::fprintf(stderr, "sentrik: --detach: could not tell the caller: %s\n", std::strerror(errno));
  }
  close(tell_fd_);
  tell_fd_ = -1;
}

Detachment::~Detachment() {
  if (tell_fd_ >= 0) close(tell_fd_);
}

}  // namespace sentrik::host
