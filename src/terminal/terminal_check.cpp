/*
 * Answers questions about the terminal, each with a value or with a reason fit to show the user;
 * no state is kept between calls. terminal_usable makes its checks in order and stops at the first
 * that fails, since the later ones need a real terminal and a known type.
 */
#include "terminal/terminal_check.h"

#include <curses.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sentrik::terminal {

Result<int> console_in_front(int fd) {
  // VT_GETSTATE never sleeps, so it is never interrupted.
  vt_stat state{};
  if (ioctl(fd, VT_GETSTATE, &state) != 0) return failure(std::strerror(errno));
  return int{state.v_active};
}

Result<void> virtual_console(int fd) {
  if (const Result<int> in_front = console_in_front(fd); !in_front) {
    return failure("the terminal is not a Linux virtual console (VT_GETSTATE: " + in_front.why() + ")");
  }
  return {};
}

Result<WindowSize> window_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return system_failure("the terminal's size is unknown");
  // The call can succeed with zeros when nobody has set a size, so zero counts as unknown.
  if (size.ws_row == 0 || size.ws_col == 0) return failure("the terminal's size is unknown");
  return WindowSize{size.ws_col, size.ws_row};
}

Result<void> in_the_foreground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground < 0) return system_failure("the terminal's foreground is unknown");
  if (foreground != getpgrp()) {
    return failure("not in the terminal's foreground (started with &?): a lock there would be drawn while "
                   "another program reads what is typed; start sentrik in the foreground");
  }
  return {};
}

bool a_job_at_the_prompt() {
  const pid_t self = getpid();
  // True for a job that a job-control shell put in a foreground group of its own, which this
  // process leads. A session leader has no shell above it in its session, and a command in a
  // script usually shares the script's group; both give false. So does a failed tcgetpgrp, as -1
  // is no process id.
  return tcgetpgrp(STDIN_FILENO) == self && getpgrp() == self && getsid(0) != self;
}

Result<void> terminal_usable(SizeCheck size_check) {
  if (!isatty(STDIN_FILENO)) return failure("standard input is not a terminal; there is nothing to lock");
  if (!isatty(STDOUT_FILENO)) return failure("standard output is not a terminal; there is nothing to lock");
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') return failure("TERM is not set; the terminal type is unknown");
  int error = 0;
  // With a place for the error given, setupterm returns on failure; with null it would print a
  // message and exit.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    return failure(std::string("the terminal type TERM=") + name + " is not known here (no terminfo entry)");
  }
  // cursor_address, lines and columns read through cur_term, so they are copied before del_curterm
  // frees it.
  const bool addressable = cursor_address != nullptr;
  int height = lines;  // terminfo's size, which setupterm took from the terminal
  int width = columns;
  del_curterm(cur_term);
  if (!addressable) {
    return failure(std::string("the terminal type TERM=") + name + " cannot place the cursor");
  }
  // The kernel's size wins; terminfo's stands only when that is unknown.
  if (const Result<WindowSize> size = window_size(STDOUT_FILENO)) {
    height = size->height;
    width = size->width;
  }
  if (size_check == SizeCheck::kRefuseSmall && !big_enough(width, height)) {
    return failure("the terminal is " + std::to_string(width) + " x " + std::to_string(height) +
                   "; the lock needs at least " + std::to_string(kMinColumns) + " x " +
                   std::to_string(kMinRows));
  }
  return {};
}

}  // namespace sentrik::terminal
