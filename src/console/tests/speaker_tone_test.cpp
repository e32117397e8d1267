#include "console/speaker_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/simulated_pc.h"

namespace sentrik {
namespace {

using sim::Event;
constexpr uint64_t kTick = SpeakerTone::kToneTickDivisor;
constexpr uint64_t kTone = SpeakerTone::kToneTicks * kTick;

struct SpeakerToneTest : ::testing::Test {
  sim::SimulatedPc pc;
  SpeakerTone tone{pc};
  void SetUp() override {
    pc.take_over();
    tone.install();
    pc.type_at(100 * kTone, 'x');  // keeps the idle PC's clock going past the tones
  }
  uint64_t count(Event e) const { return pc.log_of(e).size(); }
};

TEST_F(SpeakerToneTest, OneBeepIs144TicksAt1492ThenSilenceAndTheSystemRate) {
  tone.beep();
  const uint64_t start = pc.now();
  tone.wait_for_silence();
  EXPECT_EQ(pc.now(), start + kTone);

  const auto on = pc.log_of(Event::kSpeakerOn);
  const auto off = pc.log_of(Event::kSpeakerOff);
  ASSERT_EQ(on.size(), 1u);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(on[0].value, SpeakerTone::kToneDivisor);
  EXPECT_EQ(on[0].time, start);
  EXPECT_EQ(off[0].time, start + kTone);

  const auto divisors = pc.log_of(Event::kTimerDivisor);
  ASSERT_EQ(divisors.size(), 2u);
  EXPECT_EQ(divisors[0].value, 2048u);
  EXPECT_EQ(divisors[0].time, start);
  EXPECT_EQ(divisors[1].value, kSystemTimerDivisor);
  EXPECT_EQ(divisors[1].time, start + kTone);

  // 144 ticks one tone tick apart; every 32nd of them goes on to the system.
  const auto ticks = pc.log_of(Event::kTick);
  ASSERT_EQ(ticks.size(), 144u);
  for (size_t i = 0; i < ticks.size(); ++i) ASSERT_EQ(ticks[i].time, start + (i + 1) * kTick);
  std::vector<uint64_t> passed;
  for (const auto& e : pc.log_of(Event::kTickPassedOn)) passed.push_back(e.time);
  EXPECT_EQ(passed, (std::vector<uint64_t>{start + 32 * kTick, start + 64 * kTick,
                                           start + 96 * kTick, start + 128 * kTick}));
  EXPECT_TRUE(pc.faults().empty());
}

TEST_F(SpeakerToneTest, IdleTicksAllGoOnToTheSystem) {
  pc.type_at(0, 'a');  // nothing to wait for yet; let the idle clock run
  pc.take_key();
  tone.beep();
  tone.wait_for_silence();
  const uint64_t idle_from = pc.now();
  while (!pc.key_waiting()) pc.wait();
  const auto passed = pc.log_of(Event::kTickPassedOn);
  const auto idle_passed = std::count_if(passed.begin(), passed.end(), [&](const sim::LogEntry& e) {
    return e.time > idle_from;
  });
  EXPECT_EQ(static_cast<uint64_t>(idle_passed), (pc.now() - idle_from) / kSystemTimerDivisor);
}

TEST_F(SpeakerToneTest, FiftyOneBeepsSoundAsOneToneAndThe34thWaitsForTheFirstToEnd) {
  std::vector<uint64_t> returned_at;
  for (int i = 0; i < 51; ++i) {
    tone.beep();
    returned_at.push_back(pc.now());
  }
  tone.wait_for_silence();
  for (int i = 0; i < 33; ++i) EXPECT_EQ(returned_at[i], 0u) << "beep " << i + 1;
  for (int i = 33; i < 51; ++i) EXPECT_EQ(returned_at[i], (i - 32) * kTone) << "beep " << i + 1;
  EXPECT_EQ(count(Event::kSpeakerOn), 1u);
  ASSERT_EQ(count(Event::kSpeakerOff), 1u);
  EXPECT_EQ(pc.log_of(Event::kSpeakerOff)[0].time, 51 * kTone);
  EXPECT_EQ(pc.now(), 51 * kTone);
  EXPECT_EQ(count(Event::kTick), 51u * 144u);
  EXPECT_TRUE(pc.faults().empty());
}

// The system's tick count is the time gone by, in system periods, at every
// tick: the tone ticks' share runs on across tones and pauses, and a tone
// that starts part way into a system period counts that part too. Runs of
// one to five tones begin at different points of the system's period.
TEST_F(SpeakerToneTest, TheTimeOfDayKeepsItsRateAcrossTonesAndPauses) {
  struct Run {
    uint64_t at;
    int beeps;
  };
  constexpr uint64_t kPeriod = kSystemTimerDivisor;
  // A tone is 4.5 system periods; each run begins after the last has ended.
  const Run runs[] = {{40000, 1},       {8 * kPeriod + 1, 2},
                      {20 * kPeriod - 1, 1}, {30 * kPeriod + kPeriod / 2, 5},
                      {60 * kPeriod, 1},    {70 * kPeriod + kTick - 1, 3}};
  for (const Run& run : runs) {
    pc.type_at(run.at, 'k');
    while (!pc.key_waiting()) pc.wait();
    pc.take_key();
    ASSERT_EQ(pc.now(), run.at);
    for (int i = 0; i < run.beeps; ++i) tone.beep();
    tone.wait_for_silence();
  }
  pc.type_at(100 * kPeriod, 'e');
  while (!pc.key_waiting()) pc.wait();

  // While tones play, every 32nd tone tick goes on; a run's first tone tick
  // may also pass on the tick that fell due while the run began.
  std::vector<uint64_t> passed;
  uint64_t tone_ticks = 0;
  uint64_t run_start = 0;
  uint64_t last_in_run = 0;
  for (const sim::LogEntry& e : pc.log()) {
    if (e.event == Event::kTimerDivisor) {
      run_start = e.time;
      last_in_run = 0;
    }
    if (e.event == Event::kTick) tone_ticks += e.value == kTick;
    if (e.event != Event::kTickPassedOn) continue;
    passed.push_back(e.time);
    if (e.value != kTick || e.time == run_start + kTick) continue;
    if (last_in_run != 0) {
      EXPECT_EQ(e.time - last_in_run, 32 * kTick) << "at " << e.time;
    }
    last_in_run = e.time;
  }
  EXPECT_EQ(tone_ticks, 13u * SpeakerTone::kToneTicks);
  for (const sim::LogEntry& e : pc.log_of(Event::kTick)) {
    const auto upto = std::upper_bound(passed.begin(), passed.end(), e.time) - passed.begin();
    ASSERT_EQ(static_cast<uint64_t>(upto), e.time / kPeriod) << "ticks passed on by " << e.time;
  }
  EXPECT_TRUE(pc.faults().empty());
}

TEST_F(SpeakerToneTest, ABeepAfterSilenceStartsThePlayerAgain) {
  tone.beep();
  tone.wait_for_silence();
  const uint64_t second = pc.now() + 5 * kTone;
  pc.type_at(second, 'y');
  while (!pc.key_waiting()) pc.wait();
  ASSERT_EQ(pc.now(), second);
  tone.beep();
  tone.wait_for_silence();
  const auto on = pc.log_of(Event::kSpeakerOn);
  const auto off = pc.log_of(Event::kSpeakerOff);
  ASSERT_EQ(on.size(), 2u);
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(on[1].time, second);
  EXPECT_EQ(off[1].time, second + kTone);
}

TEST_F(SpeakerToneTest, RemoveSilencesAndGivesTheTickBack) {
  tone.beep();
  tone.remove();
  EXPECT_FALSE(pc.speaker_sounding());
  EXPECT_EQ(pc.timer_divisor(), kSystemTimerDivisor);
  pc.hand_back();
  EXPECT_TRUE(pc.faults().empty());
}

TEST_F(SpeakerToneTest, WaitForSilenceWithNothingQueuedReturnsAtOnce) {
  tone.wait_for_silence();
  EXPECT_EQ(pc.now(), 0u);
}

// The flow wakes only when what it waits for can have changed: a place in
// the full queue came free, or the last tone ended; never for the ticks in
// between, nor for a tone's end that frees a place no beep waits for.
TEST_F(SpeakerToneTest, WaitsWakeOnlyWhenTheyCanGoOn) {
  for (int i = 0; i < SpeakerTone::kMaxWaiting + 3; ++i) tone.beep();  // the last two wait for room
  tone.wait_for_silence();
  const auto wakes = pc.log_of(Event::kWake);
  ASSERT_EQ(wakes.size(), 3u);
  EXPECT_EQ(wakes[0].time, 1 * kTone);  // room for the 34th beep
  EXPECT_EQ(wakes[1].time, 2 * kTone);  // and for the 35th
  EXPECT_EQ(wakes[2].time, (SpeakerTone::kMaxWaiting + 3u) * kTone);  // silence
  // Two waits for room, one for silence.
  EXPECT_EQ(pc.waits_returned(), 3u);
}

// The waiting contract on the simulated PC itself: a wake made since the last
// return ends the wait, even one made by a tick during the wait call's own
// cost, with no key and no tone to come.
TEST(SimulatedPcWait, AWakeDuringTheCallsOwnCostEndsTheWait) {
  sim::SimulatedPc pc;
  pc.take_over();
  pc.set_timer_divisor(kSystemTimerDivisor);
  pc.set_tick_handler([](void* context) { static_cast<sim::SimulatedPc*>(context)->wake(); }, &pc);
  pc.set_cost_per_call(kSystemTimerDivisor);  // each call outlasts a tick
  EXPECT_NO_THROW(pc.wait());
  EXPECT_EQ(pc.waits_returned(), 1u);
  EXPECT_EQ(pc.log_of(Event::kWake).size(), 1u);
}

}  // namespace
}  // namespace sentrik
