/*
 * Works out both changed sets of modes once, from the set found, so that each later switch is a
 * single tcsetattr call.
 */
#include "posix/terminal_modes.h"

namespace sentrik {

Result<TerminalModes> TerminalModes::read(int fd) {
  termios found{};
  if (tcgetattr(fd, &found) != 0) return system_failure("could not read the terminal's modes");
  return TerminalModes(fd, found);
}

TerminalModes::TerminalModes(int fd, const termios& found) : fd_(fd), found_(found), held_(found), hidden_(found) {
  held_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  held_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
  // With ICANON off, these make a read wait for one byte, with no timeout.
  held_.c_cc[VMIN] = 1;
  held_.c_cc[VTIME] = 0;
  hidden_.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL works only under ICANON, which stays as found here.
  hidden_.c_lflag |= ECHONL;
}

bool TerminalModes::echoing() const {
  termios now{};
  return tcgetattr(fd_, &now) == 0 && (now.c_lflag & ECHO) != 0;
}

bool TerminalModes::set(const termios& modes, TypedAhead typed) const {
  return tcsetattr(fd_, typed == TypedAhead::kDropped ? TCSAFLUSH : TCSANOW, &modes) == 0;
}

}  // namespace sentrik
