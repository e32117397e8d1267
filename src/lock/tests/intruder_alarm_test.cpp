#include "lock/intruder_alarm.h"

#include <gtest/gtest.h>

#include "lock/tests/lock_run.h"

namespace sentrik::testing {
namespace {

using sim::Event;

const std::string kFirstWarning = "INTRUDER!  HELP!  INTRUDER!  HELP!  LEAVE!  LEAVE!  LEAVE!  HELP!";
const std::string kSecondWarning = "SOMEONE CALL 911!  THIS IS AN EMERGENCY.  LEAVE!  YOU ARE UNWANTED!";

size_t occurrences(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

struct Alarm {
  explicit Alarm(uint64_t cost_per_call = 0) : run("secret") {
    run.pc.set_cost_per_call(cost_per_call);
    run.type_entries({"1", "2", "3", "4", "5"});
    // A scroll copies cells too; only what is written counts as written.
    run.pc.on_load = [this] { run.stores += '\x01'; };
    result = run.run();
    fifth_enter = run.enter_times.back();
  }
  LockRun run;
  LockResult result;
  uint64_t fifth_enter;
};

TEST(IntruderAlarm, Runs50CyclesClearing49TimesAndLeavesTheLastOnTheScreen) {
  Alarm alarm;
  ASSERT_EQ(alarm.result, LockResult::kAlarm);
  const std::string& stores = alarm.run.stores;
  const size_t alarm_start = stores.find("? 5");  // the fifth prompt's echo
  EXPECT_EQ(occurrences(stores.substr(alarm_start), kFirstWarning), 50u);
  EXPECT_EQ(occurrences(stores.substr(alarm_start), kSecondWarning), 50u);

  size_t clears_in_alarm = 0;
  for (const Clear& c : alarm.run.clears) clears_in_alarm += c.time >= alarm.fifth_enter;
  EXPECT_EQ(clears_in_alarm, 49u);

  auto& pc = alarm.run.pc;
  EXPECT_EQ(pc.row_text(1), padded(kFirstWarning));
  EXPECT_EQ(pc.row_text(2), padded(""));
  EXPECT_EQ(pc.row_text(3), padded(kSecondWarning));
  for (int r = 4; r <= 25; ++r) EXPECT_EQ(pc.row_text(r), padded("")) << r;
  EXPECT_EQ(pc.cell(1, 1).attribute, 0x07);
  EXPECT_EQ(pc.cursor_row(), 8);
  EXPECT_EQ(pc.cursor_column(), 1);
}

TEST(IntruderAlarm, TheFirstCycleIsWrittenUnderTheFifthEntryWithNoClear) {
  sim::Screen at_first_warning{};
  bool seen = false;
  size_t clears_before = 0;
  LockRun run("secret");
  run.type_entries({"1", "2", "3", "4", "5"});
  const auto record = run.pc.on_store;
  run.pc.on_store = [&](int row, int column, Cell cell) {
    record(row, column, cell);
    if (!seen && cell.character == 'I' && run.enter_times.size() == 5) {
      seen = true;
      at_first_warning = run.pc.screen();
      clears_before = run.clears.size();
      EXPECT_EQ(row, 15);
      EXPECT_EQ(column, 1);
      EXPECT_EQ(cell.attribute, 0x07);
    }
  };
  run.run();
  ASSERT_TRUE(seen);
  EXPECT_EQ(row_of(at_first_warning, 13), padded("(P)"));
  EXPECT_EQ(row_of(at_first_warning, 14), padded("? 5"));
  EXPECT_EQ(at_first_warning[13][0].attribute, 0x00);
  EXPECT_EQ(clears_before, 9u);  // five notice screens and four wrong-password clears
}

// The fifth wrong password's tone is the first of 51.
TEST(IntruderAlarm, FiftyOneTonesSoundBackToBackAtAnyScreenSpeedUnderOneTone) {
  // At 40 cycles a call the first cycle, which scrolls, takes 0.2 s of screen
  // work: under one tone, as the pacing needs.
  for (uint64_t cost : {0u, 10u, 40u}) {
    SCOPED_TRACE(cost);
    Alarm alarm(cost);
    const auto& pc = alarm.run.pc;
    const auto on = pc.log_of(Event::kSpeakerOn);
    const auto off = pc.log_of(Event::kSpeakerOff);
    ASSERT_FALSE(on.empty());
    const uint64_t first_tone = on.back().time;
    // The fifth tone began at that Enter and nothing was silent after it.
    EXPECT_NEAR(static_cast<double>(first_tone), static_cast<double>(alarm.fifth_enter), 100 * cost);
    // The tone ticks count from the divisor, set a call before the speaker.
    EXPECT_NEAR(static_cast<double>(off.back().time),
                static_cast<double>(first_tone + 51 * kToneCycles), cost);
    EXPECT_EQ(off.size(), on.size());
    EXPECT_LT(off[off.size() - 2].time, first_tone);

    size_t ticks = 0;
    for (const auto& e : pc.log_of(Event::kTick))
      if (e.time > first_tone && e.time <= off.back().time) {
        ++ticks;
        ASSERT_EQ(e.value, 2048u);
      }
    EXPECT_EQ(ticks, 51u * 144u);

    EXPECT_GE(pc.now(), off.back().time);
    EXPECT_LE(pc.now(), off.back().time + 10 * cost);  // the hand-back's few calls
    EXPECT_TRUE(pc.faults().empty()) << pc.faults().front();
  }
}

// With a fast screen the alarm's first 32 beeps fill the queue at once, and
// from the 33rd each cycle's beep (and so its clear screen) waits for the next
// tone to begin.
TEST(IntruderAlarm, CyclesFrom33OnWaitForTheNextToneToBegin) {
  Alarm alarm;
  const uint64_t first_tone = alarm.fifth_enter;
  std::vector<uint64_t> alarm_clears;
  for (const Clear& c : alarm.run.clears)
    if (c.time >= first_tone) alarm_clears.push_back(c.time);
  ASSERT_EQ(alarm_clears.size(), 49u);
  for (size_t k = 1; k <= 49; ++k) {
    const uint64_t beep_accepted = k <= 32 ? first_tone : first_tone + (k - 32) * kToneCycles;
    EXPECT_EQ(alarm_clears[k - 1], beep_accepted) << "cycle " << k;
  }
  // The 50th cycle's beep is accepted 18 tones in; the run ends 33 tones later.
  EXPECT_EQ(alarm.run.pc.now(), first_tone + 51 * kToneCycles);
}


}  // namespace
}  // namespace sentrik::testing
