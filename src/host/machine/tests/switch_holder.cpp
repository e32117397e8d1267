// In the guest: another program that forbids console switching, as a locker
// of another kind does. It says "held" once switching is forbidden, holds it
// until SIGTERM, then allows switching again.
#include <fcntl.h>
#include <linux/vt.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main() {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  const int console = open("/dev/tty0", O_RDWR | O_NOCTTY);
  if (console < 0 || ioctl(console, VT_LOCKSWITCH, 0) != 0) {
    std::perror("switch_holder: VT_LOCKSWITCH");
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  int signal_number = 0;
  sigwait(&term, &signal_number);
  if (ioctl(console, VT_UNLOCKSWITCH, 0) != 0) {
    std::perror("switch_holder: VT_UNLOCKSWITCH");
    return 1;
  }
  return 0;
}
