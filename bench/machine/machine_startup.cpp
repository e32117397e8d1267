// How long sudo sentrik --machine takes to lock a guest machine under QEMU
// (TCG): the guest's uptime when the notice is first on its console (boot
// to notice, the lock started as soon as the guest answers), the guest's
// own time from the command to --detach's return (start-up to locked), and
// the host's time from the command to the notice seen. Needs the guest that
// the machine tests build (ctest -R machine_image). Usage:
//   machine_startup [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/machine/tests/guest.h"

namespace {

using namespace sentrik::host::testing;
using Clock = std::chrono::steady_clock;

constexpr int kLockConsole = 3;  // the guest's first free console

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The guest's uptime in seconds, or a negative number.
double uptime(Guest& guest) {
  const Ran ran = guest.run("cut -d' ' -f1 /proc/uptime");
  return ran.answered ? std::atof(ran.output.c_str()) : -1;
}

void report(const char* what, std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  std::printf("%-44s min %6.2f  median %6.2f  max %6.2f s\n", what, figures.front(),
              figures[figures.size() / 2], figures.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<double> boot, to_shell, to_locked, to_notice;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point started = Clock::now();
    Guest guest(SENTRIK_MACHINE_IMAGE);
    if (!guest.failed().empty()) {
      std::fprintf(stderr, "the guest could not run: %s\n", guest.failed().c_str());
      return 1;
    }
    to_shell.push_back(seconds_since(started));
    const Clock::time_point command = Clock::now();
    const Ran locked = guest.run(
        "a=$(cut -d' ' -f1 /proc/uptime); setsid sentrik --machine --detach < /dev/tty2 > /dev/tty2;"
        " b=$(cut -d' ' -f1 /proc/uptime); echo \"$a $b\"");
    double before = 0, after = 0;
    if (!locked.answered || locked.status != 0 || std::sscanf(locked.output.c_str(), "%lf %lf", &before, &after) != 2) {
      std::fprintf(stderr, "the lock did not start: %s\n", locked.output.c_str());
      return 1;
    }
    to_locked.push_back(after - before);
    const bool shown = wait_until(
        [&] {
          const auto screen = guest.screen(kLockConsole);
          return screen && screen->row_text(12).rfind("(P)", 0) == 0;
        },
        seconds(60));
    if (!shown) {
      std::fprintf(stderr, "no notice on tty%d\n", kLockConsole);
      return 1;
    }
    to_notice.push_back(seconds_since(command));
    boot.push_back(uptime(guest));
  }
  std::printf("%d runs\n", runs);
  report("QEMU started to the guest's shell (host)", to_shell);
  report("guest booted to the notice (guest uptime)", boot);
  report("sentrik --machine to locked (guest)", to_locked);
  report("sentrik --machine to the notice seen (host)", to_notice);
  return 0;
}
