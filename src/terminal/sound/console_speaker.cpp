#include "terminal/sound/console_speaker.h"

#include "terminal/terminal_check.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace sentrik::terminal {

Result<std::unique_ptr<ConsoleSpeaker>> ConsoleSpeaker::open(int tty_fd) {
  if (Result<void> console = virtual_console(tty_fd); !console) return console.error();
  // Silencing the speaker asks for the same right as sounding it.
  if (ioctl(tty_fd, KIOCSOUND, 0) != 0) {
    const int error = errno;
    return failure(error == EPERM
                       ? std::string("no permission to sound the console speaker (KIOCSOUND: ") +
                             std::strerror(error) + "); it needs the console's owner or root"
                       : std::string("cannot sound the console speaker (KIOCSOUND: ") +
                             std::strerror(error) + ")");
  }
  return std::unique_ptr<ConsoleSpeaker>(new ConsoleSpeaker(tty_fd));
}

// Once open() has sounded it, the speaker answers; a tone there is no way to
// report in the middle of a run is not worth ending the lock for.
void ConsoleSpeaker::speaker_on(uint16_t divisor) { (void)ioctl(tty_fd_, KIOCSOUND, int{divisor}); }

void ConsoleSpeaker::speaker_off() { (void)ioctl(tty_fd_, KIOCSOUND, 0); }

}  // namespace sentrik::terminal
