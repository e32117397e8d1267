// The terminal PC's tick thread while the core's tone player sounds 51 tones
// back to back (12.6 s): every tick is run (51 x 144), a tone's ticks
// together as the tone ends; each tone's end (its last tick run) against
// its deadline, 144 x 2048 timer cycles (0.2472 s) after the one before,
// counted from the first beep; and the wake-ups of the process's threads a
// second of tone. Usage: sound_tick_jitter [RUNS]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/speaker_tone.h"
#include "terminal/sound/monotonic_clock.h"
#include "terminal/sound/tests/real_time_pc.h"

namespace {

using namespace sentrik;
using namespace sentrik::terminal;

constexpr int kTones = 51;

// An output that only notes when each tick came.
class TickTimes final : public SpeakerOutput {
 public:
  TickTimes() { times.reserve(kTones * SpeakerTone::kToneTicks); }
  void speaker_on(uint16_t) override {}
  void speaker_off() override {}
  void tick(uint32_t) override { times.push_back(monotonic_ns()); }
  void finish() override {}
  void abandon() override {}
  std::vector<int64_t> times;
};

double percentile(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<size_t>(p * double(sorted.size() - 1))];
}

long wakeups() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  constexpr double kToneNs = double(SpeakerTone::kToneTicks) * SpeakerTone::kToneTickDivisor * 1e9 / kTimerInputHz;
  for (int run = 0; run < runs; ++run) {
    TickTimes ticks;
    int64_t started = 0, ended = 0;
    long woken = 0;
    uint64_t timer_wakeups = 0;
    {
      testing::RealTimePc pc(ticks);
      SpeakerTone tone(pc);
      tone.install();
      woken = wakeups();
      started = monotonic_ns();  // the first beep sets the timer's count going
      for (int i = 0; i < kTones; ++i) tone.beep();
      tone.wait_for_silence();
      ended = monotonic_ns();
      woken = wakeups() - woken;
      timer_wakeups = pc.stretches_run();
      tone.remove();
    }
    std::vector<double> late_ms;  // each tone's end after its deadline
    for (size_t k = 1; k * SpeakerTone::kToneTicks <= ticks.times.size(); ++k) {
      const int64_t end = ticks.times[k * SpeakerTone::kToneTicks - 1];
      late_ms.push_back((double(end - started) - double(k) * kToneNs) / 1e6);
    }
    std::sort(late_ms.begin(), late_ms.end());
    const double seconds = (ended - started) / 1e9;
    std::printf("run %d: %zu ticks (%d x 144) in %.4f s (ideal %.4f s), the timer woke %llu times; "
                "a tone's end after its deadline: p50 %.3f ms, p99 %.3f ms, max %.3f ms, min %.3f ms; "
                "the process's threads woke %.1f times a second\n",
                run + 1, ticks.times.size(), kTones, seconds, kTones * kToneNs / 1e9,
                static_cast<unsigned long long>(timer_wakeups), percentile(late_ms, 0.5),
                percentile(late_ms, 0.99), late_ms.back(), late_ms.front(), double(woken) / seconds);
  }
  return 0;
}
