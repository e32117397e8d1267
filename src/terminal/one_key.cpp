/*
 * The constructor saves the terminal's modes and changes a copy; the destructor restores them only
 * if that change succeeded.
 */
#include "terminal/one_key.h"

namespace sentrik::terminal {

OneKeyAtATime::OneKeyAtATime(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &found_) != 0) return;
  termios keys = found_;
  keys.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  keys.c_iflag &= ~IXON;
  // With these two, read() blocks without a time limit until one byte arrives.
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  set_ = tcsetattr(fd_, TCSAFLUSH, &keys) == 0;
}

OneKeyAtATime::~OneKeyAtATime() {
  if (set_) tcsetattr(fd_, TCSANOW, &found_);
}

}  // namespace sentrik::terminal
