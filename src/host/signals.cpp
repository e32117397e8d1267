/*
 * Has a handler pass some signals on as bytes through a non-blocking pipe, whose read end the
 * caller gets, and ignores the keyboard's.
 */
#include "host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sentrik::host {

namespace {

// The pipe's write end, for the handler: a signal handler has nowhere else to
// find it.
int signal_pipe_write = -1;

// Only write() is called, which is safe in a handler; a full pipe drops the byte instead of
// blocking. errno is put back because the interrupted code may be about to read it.
void forward_signal(int signal_number) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal_number);
  (void)!write(signal_pipe_write, &number, 1);
  errno = saved;
}

constexpr int kForwarded[] = {SIGTERM, SIGHUP, SIGWINCH};
constexpr int kIgnored[] = {SIGINT, SIGQUIT, SIGTSTP};

}  // namespace

LockSignals catch_lock_signals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return {-1, std::string("could not make the signal pipe: ") + std::strerror(errno)};
  }
  // Set before the handlers are installed: a signal caught earlier would be written to descriptor
  // -1 and lost.
  signal_pipe_write = ends[1];
  struct sigaction forward {};
  forward.sa_handler = forward_signal;
  forward.sa_flags = SA_RESTART;
  sigemptyset(&forward.sa_mask);
  for (int number : kForwarded) sigaction(number, &forward, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int number : kIgnored) sigaction(number, &ignore, nullptr);
  return {ends[0], ""};
}

}  // namespace sentrik::host
