#include "terminal/tick_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/pc.h"
#include "console/speaker_tone.h"

namespace sentrik::terminal {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kToneTickDivisor = SpeakerTone::kToneTickDivisor;

constexpr uint32_t kToneTicks = SpeakerTone::kToneTicks;
constexpr auto kTonePeriod = std::chrono::nanoseconds(uint64_t{kToneTickDivisor} * 1'000'000'000 / kTimerInputHz);

struct CountingSink : TickSink {
  TickThread* thread = nullptr;
  std::atomic<uint64_t> ticks{0};
  std::atomic<uint32_t> last_divisor{0};
  uint64_t stop_after = 0;  // sets the system divisor from inside that tick
  std::chrono::steady_clock::time_point first_at{};

  void on_tick(uint32_t divisor) override {
    last_divisor = divisor;
    if (ticks == 0) first_at = std::chrono::steady_clock::now();
    if (++ticks == stop_after) thread->set_divisor(kSystemTimerDivisor);
  }
};

struct TickThreadTest : testing::Test {
  CountingSink sink;
  TickThread ticks{sink};
  void SetUp() override {
    sink.thread = &ticks;
    ticks.start();
  }
  bool wait_for(uint64_t count) {
    for (int i = 0; i < 2000 && sink.ticks < count; ++i) std::this_thread::sleep_for(1ms);
    return sink.ticks >= count;
  }
};

TEST_F(TickThreadTest, AtTheSystemDivisorNoTickIsRun) {
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sink.ticks, 0u);
}

TEST_F(TickThreadTest, HeldTicksWaitAndTheDueOneRunsOnRelease) {
  ticks.hold();
  ticks.set_divisor(kToneTickDivisor);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink.ticks, 0u);
  ticks.release();
  EXPECT_TRUE(wait_for(1));
  EXPECT_EQ(sink.last_divisor, kToneTickDivisor);
}

// Inside a stretch of ticks run at once too: the rest of it is not run.
TEST_F(TickThreadTest, BackToTheSystemDivisorInsideATickStopsTheTicks) {
  for (const uint32_t at_once : {1u, kToneTicks}) {
    SCOPED_TRACE(at_once);
    sink.ticks = 0;
    sink.stop_after = 10;
    ticks.set_divisor(kToneTickDivisor, at_once);
    ASSERT_TRUE(wait_for(10));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.ticks, 10u);
    EXPECT_EQ(ticks.divisor(), kSystemTimerDivisor);
  }
  EXPECT_EQ(ticks.ticks_run(), 20u);
}

// A tone's ticks run together: none before the deadline of the last, all
// of them then, in order, and the thread wakes once for them.
TEST_F(TickThreadTest, AStretchOfTicksRunsAtItsLastDeadline) {
  sink.stop_after = kToneTicks;
  const auto start = std::chrono::steady_clock::now();
  ticks.set_divisor(kToneTickDivisor, kToneTicks);
  ASSERT_TRUE(wait_for(kToneTicks));
  EXPECT_GE(sink.first_at - start, kTonePeriod * kToneTicks);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink.ticks, kToneTicks);
  EXPECT_EQ(sink.last_divisor, kToneTickDivisor);
  EXPECT_EQ(ticks.stretches_run(), 1u);
}

// Stopped inside a stretch, the thread first runs the ticks whose
// deadlines have passed: what the speaker sounded until then is told.
TEST_F(TickThreadTest, StopRunsTheTicksOfAStretchThatFellDue) {
  const auto start = std::chrono::steady_clock::now();
  ticks.set_divisor(kToneTickDivisor, kToneTicks);
  std::this_thread::sleep_for(100ms);
  ticks.stop();
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_GE(sink.ticks, uint64_t(100ms / kTonePeriod));
  EXPECT_LE(sink.ticks, uint64_t((stopped - start) / kTonePeriod));
}

// The one real-time figure: 1193182 / 2048 = 582.6 ticks a second, kept by
// absolute deadlines. The bounds allow for a busy machine.
TEST_F(TickThreadTest, ToneTicksComeAt582Hz) {
  const auto start = std::chrono::steady_clock::now();
  ticks.set_divisor(kToneTickDivisor);
  std::this_thread::sleep_for(500ms);
  const uint64_t counted = sink.ticks;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double expected = seconds * kTimerInputHz / kToneTickDivisor;
  EXPECT_GT(counted, expected * 0.8);
  EXPECT_LE(counted, expected + 1);
}

TEST_F(TickThreadTest, StopEndsTheThreadWhileTicking) {
  ticks.set_divisor(kToneTickDivisor);
  ASSERT_TRUE(wait_for(3));
  ticks.stop();
  const uint64_t at_stop = sink.ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sink.ticks, at_stop);
}

}  // namespace
}  // namespace sentrik::terminal
