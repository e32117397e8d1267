/*
 * Forks the guard off while the caller waits on a pipe between the two. One byte through it means
 * the machine is locked; end of file without a byte means the guard ended first, and the caller
 * then ends with a status drawn from the guard's end. split() has to come before locked(), which
 * writes that byte.
 */
#include "host/machine/detach.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/process/child_process.h"
#include "host/process/refusal.h"
#include "posix/retry.h"

namespace sentrik::host {

namespace {

// The caller's side: 0 for the guard's word, else the guard's end.
int wait_for_word(pid_t guard, UniqueFd listen) {
  char byte;
  const ssize_t got = retry_on_signal([&] { return read(listen.get(), &byte, 1); });
  listen.reset();
  if (got == 1) return kExitSuccess;
  const RunEnd end = wait_for_end(guard);
  if (end.kind == RunEnd::Kind::kExited) return end.number;
  // A guard ended by signal 9 gives the caller 128 + 9 = 137.
  return end.number > 0 ? kExitSignalBase + end.number : kExitFault;
}

}  // namespace

std::optional<int> Detachment::split() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return refuse(std::string("--detach: could not make a pipe: ") + std::strerror(errno));
  }
  UniqueFd listen(ends[0]);
  UniqueFd tell(ends[1]);
  const Result<pid_t> guard = fork_process();
  if (!guard) return refuse("--detach: could not start the guard: " + guard.why());
  if (*guard > 0) {
    // Were the caller's own copy of the write end left open, its read would never see end of file
    // after the guard died.
    tell.reset();
    return wait_for_word(*guard, std::move(listen));
  }
  listen.reset();
  tell_fd_ = std::move(tell);
  if (setsid() < 0) {
    std::fprintf(stderr, "sentrik: --detach: could not leave the caller's session: %s\n", std::strerror(errno));
    _exit(kExitRefused);
  }
  return std::nullopt;
}

void Detachment::locked() {
  // Empty when split() was not called, and after the first call.
  if (!tell_fd_) return;
  if (write(tell_fd_.get(), "L", 1) != 1) {
    std::fprintf(stderr, "sentrik: --detach: could not tell the caller: %s\n", std::strerror(errno));
  }
  tell_fd_.reset();
}

}  // namespace sentrik::host
