/*
 * Reads a new password from standard input: twice with echo off and compared on a terminal,
 * otherwise as one line. Both ways go through read_line, which fills the caller's buffer. On a
 * terminal the settings are saved in a file-wide variable first, then the signal handlers that use
 * it are set, and only then is echo turned off; the former handlers come back before the result is
 * returned.
 */
#include "host/password_entry.h"

#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sentrik::host {

namespace {

// The terminal's settings while echo is off, for the signal handler that
// puts echo back if the user gives up with Ctrl+C.
termios saved_terminal;

void restore_echo_and_die(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  // The signal is blocked while its handler runs, so this one takes effect on return, with the
  // default action just set.
  raise(signal_number);
}

constexpr int kEchoSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

// One line from standard input into `line`, without its newline. False at
// end of input before any byte.
bool read_line(SecretBuffer& line) {
  size_t length = 0;
  bool any = false;
  char c;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // A read error other than an interruption counts as end of input; a last line without a
    // newline is still taken.
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    // Bytes past the capacity are read and dropped, so the rest of a long line is not left over
    // for the second prompt.
    if (length < line.capacity()) line.data()[length++] = c;
  }
  c = 0;
  line.set_size(length);
  return any;
}

bool ask_hidden(const char* prompt, SecretBuffer& line) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios hidden = saved_terminal;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL still shows the newline of Enter while the typed characters stay hidden.
  hidden.c_lflag |= ECHONL;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  const bool any = read_line(line);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  // End of input brought no newline to echo, so the cursor is moved on here.
  if (!any) std::fputc('\n', stderr);
  return any;
}

PasswordEntry ask_twice(SecretBuffer& password) {
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
    return {false, std::string("could not read the terminal's settings: ") + std::strerror(errno)};
  }
  struct sigaction restore {};
  restore.sa_handler = restore_echo_and_die;
  struct sigaction previous[sizeof kEchoSignals / sizeof kEchoSignals[0]];
  for (size_t i = 0; i < sizeof kEchoSignals / sizeof kEchoSignals[0]; ++i) {
    sigaction(kEchoSignals[i], &restore, &previous[i]);
  }
  SecretBuffer again(password.capacity());
  PasswordEntry result{true, ""};
  if (!ask_hidden("New lock password: ", password) || !ask_hidden("Type it again: ", again)) {
    result = {false, "no password was typed; nothing was changed"};
  } else if (password.size() != again.size() ||
             sodium_memcmp(password.data(), again.data(), password.size()) != 0) {
    result = {false, "the two passwords differ; nothing was changed"};
  }
  for (size_t i = 0; i < sizeof kEchoSignals / sizeof kEchoSignals[0]; ++i) {
    sigaction(kEchoSignals[i], &previous[i], nullptr);
  }
  return result;
}

}  // namespace

PasswordEntry read_new_password(SecretBuffer& password) {
  password.wipe();
  if (isatty(STDIN_FILENO)) return ask_twice(password);
  if (!read_line(password)) return {false, "no password on standard input; nothing was changed"};
  return {true, ""};
}

}  // namespace sentrik::host
