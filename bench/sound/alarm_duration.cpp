// The real time from the fifth wrong password to the program's exit, against
// the ideal: 51 tones of 144 ticks of 2048 timer cycles (12.6054 s; 12.607 s
// when each tone is rounded to 0.2472 s). The recording made beside it gives
// the alarm tone's own length. The same from the right password to exit, one
// beep, shows what the password check itself adds to both.
// Usage: sound_alarm_duration PROGRAM [RUNS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/sound/monotonic_clock.h"
#include "host/tests/program_run.h"
#include "terminal/sound/tests/temp_dir.h"
#include "terminal/sound/tests/wav_measure.h"

using sentrik::terminal::monotonic_ns;
using namespace sentrik::terminal::testing;
using sentrik::host::testing::ProgramRun;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string dir = make_temp_dir("sentrik-bench");
  if (dir.empty()) return 1;
  const std::string config = dir + "/sentrik.conf";
  const std::string recording = dir + "/rec.wav";
  const std::string set =
      "'" + program + "' --config '" + config + "' --set-password >/dev/null 2>&1";
  std::FILE* pipe = popen(set.c_str(), "w");
  std::fprintf(pipe, "right one\n");
  if (pclose(pipe) != 0) return 1;

  constexpr double kIdealTicks = 51.0 * 144 * 2048 / 1193182;
  std::printf("ideal: %.4f s (tick-exact), 12.607 s (51 x 0.2472)\n", kIdealTicks);
  for (int run = 0; run < runs; ++run) {
    int64_t entered = 0, ended = 0;
    int status;
    {
      ProgramRun lock({program, "--config", config, "--sound", "off"}, {});
      lock.settle(300);
      lock.type("right one");
      entered = monotonic_ns();
      lock.type("\r");
      status = lock.wait_for_exit(ended);
    }
    const double beep = (ended - entered) / 1e9;
    std::printf("run %d: exit %d, right password to exit %.4f s (%+.1f ms vs one beep, 0.2472 s)\n",
                run + 1, status, beep, (beep - 0.24716) * 1e3);
  }
  for (int run = 0; run < runs; ++run) {
    int64_t fifth = 0, ended = 0;
    int status;
    {
      ProgramRun lock({program, "--config", config, "--sound", "off", "--sound-file", recording}, {});
      lock.settle(300);
      for (int attempt = 1; attempt <= 5; ++attempt) {
        lock.type("wrong");
        fifth = monotonic_ns();
        lock.type("\r");
        if (attempt < 5) usleep(600'000);
      }
      status = lock.wait_for_exit(ended);
    }
    Recording recorded;
    std::string why_not;
    double alarm = 0;
    if (read_wav(recording, recorded, why_not)) {
      const auto tones = find_tones(recorded);
      if (!tones.empty()) alarm = seconds(recorded, tones.back().length);
    }
    const double took = (ended - fifth) / 1e9;
    std::printf("run %d: exit %d, fifth wrong password to exit %.4f s (%+.1f ms vs tick-exact, "
                "%+.1f ms vs 12.607), recorded alarm tone %.4f s\n",
                run + 1, status, took, (took - kIdealTicks) * 1e3, (took - 12.607) * 1e3, alarm);
  }
  unlink(config.c_str());
  unlink(recording.c_str());
  rmdir(dir.c_str());
  return 0;
}
