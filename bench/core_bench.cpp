// The screen work of the lock on the simulated PC: one notice screen, and
// one alarm cycle with its beep queued but never waited for. The alarm's
// pacing needs a cycle well under one tone (0.2472 s), and under 7.7 ms for
// the first 32 cycles to fit in the first tone.
#include <benchmark/benchmark.h>

#include "console/speaker_tone.h"
#include "console/text_console.h"
#include "lock/intruder_alarm.h"
#include "lock/notice_screen.h"
#include "sim/simulated_pc.h"

namespace sentrik {
namespace {

void NoticeScreen(benchmark::State& state) {
  sim::SimulatedPc pc;
  TextConsole console(pc);
  const Text owner = literal("A. Owner");
  for (auto _ : state) {
    show_notice_screen(console, owner);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(NoticeScreen);

// A queue holds 33 tones, so each batch of 32 cycles gets a fresh player and
// no beep ever waits.
void AlarmCycle(benchmark::State& state) {
  constexpr int kBatch = 32;
  sim::SimulatedPc pc;
  TextConsole console(pc);
  for (auto _ : state) {
    SpeakerTone tone(pc);
    tone.install();
    uint8_t cycles = 0;
    for (int i = 0; i < kBatch; ++i) alarm_cycle(console, tone, cycles);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["per_cycle"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBatch),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(AlarmCycle);

}  // namespace
}  // namespace sentrik

BENCHMARK_MAIN();
