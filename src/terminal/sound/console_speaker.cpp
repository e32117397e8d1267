#include "terminal/sound/console_speaker.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace sentrik::terminal {

std::unique_ptr<ConsoleSpeaker> ConsoleSpeaker::open(int tty_fd, std::string& why_not) {
  char keyboard_type = 0;
  if (ioctl(tty_fd, KDGKBTYPE, &keyboard_type) != 0) {
    why_not = std::string("the terminal is not a Linux virtual console (KDGKBTYPE: ") +
              std::strerror(errno) + ")";
    return nullptr;
  }
  // Silencing the speaker asks for the same right as sounding it.
  if (ioctl(tty_fd, KIOCSOUND, 0) != 0) {
    const int error = errno;
    why_not = error == EPERM
                  ? std::string("no permission to sound the console speaker (KIOCSOUND: ") +
                        std::strerror(error) + "); it needs the console's owner or root"
                  : std::string("cannot sound the console speaker (KIOCSOUND: ") +
                        std::strerror(error) + ")";
    return nullptr;
  }
  return std::unique_ptr<ConsoleSpeaker>(new ConsoleSpeaker(tty_fd));
}

void ConsoleSpeaker::speaker_on(uint16_t divisor) { ioctl(tty_fd_, KIOCSOUND, int{divisor}); }

void ConsoleSpeaker::speaker_off() { ioctl(tty_fd_, KIOCSOUND, 0); }

}  // namespace sentrik::terminal
