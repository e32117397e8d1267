// The terminal PC's tick thread while the core's tone player sounds 51 tones
// back to back (12.6 s): each interval between two ticks against the period
// of 2048 timer cycles (1.716 ms). Usage: sound_tick_jitter [RUNS]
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

// An output that only notes when each tick came.
class TickTimes final : public SpeakerOutput {
 public:
  TickTimes() { times.reserve(8000); }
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

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  constexpr double kPeriodMs = 2048.0 * 1000 / kTimerInputHz;
  for (int run = 0; run < runs; ++run) {
    TickTimes ticks;
    {
      testing::RealTimePc pc(ticks);
      SpeakerTone tone(pc);
      tone.install();
      for (int i = 0; i < 51; ++i) tone.beep();
      tone.wait_for_silence();
      tone.remove();
    }
    std::vector<double> late_ms;  // interval minus the period
    for (size_t i = 1; i < ticks.times.size(); ++i) {
      late_ms.push_back((ticks.times[i] - ticks.times[i - 1]) / 1e6 - kPeriodMs);
    }
    const size_t worst = size_t(std::max_element(late_ms.begin(), late_ms.end()) - late_ms.begin());
    std::sort(late_ms.begin(), late_ms.end());
    const double span = (ticks.times.back() - ticks.times.front()) / 1e9;
    std::printf("run %d: %zu ticks in %.4f s (ideal %.4f s); interval - %.3f ms: p50 %+.3f ms, "
                "p99 %+.3f ms, max %+.3f ms (interval %zu), min %+.3f ms\n",
                run + 1, ticks.times.size(), span, (7344 - 1) * kPeriodMs / 1e3, kPeriodMs,
                percentile(late_ms, 0.5), percentile(late_ms, 0.99), late_ms.back(), worst + 1,
                late_ms.front());
  }
  return 0;
}
