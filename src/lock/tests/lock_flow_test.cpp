/*
 * Runs the whole lock on a simulated PC and checks what a user would see and hear, and the state
 * the PC is handed back in. Each test queues its keys with type_entries before calling run, then
 * reads what LockRun's hooks recorded on the way: screens and times at each Enter, clears and
 * stored characters. Times are in timer input cycles, so tones and Enters are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lock/tests/lock_run.h"
#include "lock/tests/notice_rows.h"

namespace sentrik::testing {
namespace {

using sim::Event;

// Ada is LockRun's default owner; a run given another owner would not match these rows.
const std::vector<std::string> kNotice = notice_rows("Ada");

// Rows 1-13 the notice screen in 07h, row 14 the hidden "? " and entry in 00h.
void expect_prompt_screen(const sim::Screen& screen, const std::string& typed) {
  for (int r = 1; r <= 13; ++r) {
    EXPECT_EQ(row_of(screen, r), padded(kNotice[r - 1])) << "row " << r;
    for (const Cell& c : screen[r - 1]) ASSERT_EQ(c.attribute, 0x07) << "row " << r;
  }
  const std::string prompt = "? " + typed;
  EXPECT_EQ(row_of(screen, 14), padded(prompt));
  for (size_t c = 0; c < prompt.size(); ++c) ASSERT_EQ(screen[13][c].attribute, 0x00) << c;
  for (int r = 15; r <= 25; ++r) EXPECT_EQ(row_of(screen, r), padded("")) << "row " << r;
}

TEST(LockFlow, EndsByMatchOrAlarmWithABeepForEveryWrongPassword) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    LockResult result;
    size_t separate_tones;  // typed a second apart, the wrong ones' beeps do not run together
  };
  const Case cases[] = {
      {"match at once", {"secret"}, LockResult::kMatched, 1},
      {"four wrong then the match", {"a", "b", "Secret", "secre", "secret"}, LockResult::kMatched, 5},
      {"five wrong", {"a", "b", "c", "d", "e"}, LockResult::kAlarm, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockRun run("secret");
    run.type_entries(c.entries);
    EXPECT_EQ(run.run(), c.result);

    ASSERT_EQ(run.screens_at_enter.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i)
      expect_prompt_screen(run.screens_at_enter[i], c.entries[i]);

    // Each wrong password beeps at its Enter; the last tone's end ends the run.
    const auto on = run.pc.log_of(Event::kSpeakerOn);
    const auto off = run.pc.log_of(Event::kSpeakerOff);
    ASSERT_EQ(on.size(), c.separate_tones);
    ASSERT_EQ(off.size(), c.separate_tones);
    for (size_t i = 0; i < on.size(); ++i) {
      EXPECT_EQ(on[i].time, run.enter_times[i]);
      EXPECT_EQ(on[i].value, SpeakerTone::kToneDivisor);
    }
    for (size_t i = 0; i + 1 < off.size(); ++i) EXPECT_EQ(off[i].time, on[i].time + kToneCycles);
    // The fifth wrong password's tone runs straight into the alarm's 50, so the last speaker-on
    // covers 1 + 50 = 51 tones; a match ends with its single beep.
    const uint64_t tones_at_end = c.result == LockResult::kAlarm ? 51 : 1;
    EXPECT_EQ(off.back().time, on.back().time + tones_at_end * kToneCycles);
    EXPECT_EQ(run.pc.now(), off.back().time);

    EXPECT_TRUE(run.pc.handed_back());
    EXPECT_EQ(run.pc.timer_divisor(), kSystemTimerDivisor);
    EXPECT_TRUE(run.pc.cursor_visible());  // as it was found
    EXPECT_TRUE(run.pc.faults().empty()) << run.pc.faults().front();
  }
}

TEST(LockFlow, MatchLeavesABlankScreenWithTheCursorAtTheTopLeft) {
  LockRun run("secret");
  run.type_entries({"wrong", "secret"});
  run.run();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(run.pc.row_text(r), padded("")) << r;
    // The prompt leaves the foreground hidden, so 07h here shows that the lock went back to the
    // readable one before its last clear.
    EXPECT_EQ(run.pc.cell(r, 1).attribute, 0x07) << r;
  }
  EXPECT_EQ(run.pc.cursor_row(), 1);
  EXPECT_EQ(run.pc.cursor_column(), 1);
}

TEST(LockFlow, AWrongPasswordClearsTwiceFirstHiddenThenReadable) {
  LockRun run("secret");
  run.type_entries({"a", "b", "c", "d", "secret"});
  run.run();
  std::vector<int> attributes;
  for (const Clear& c : run.clears) attributes.push_back(c.attribute);
  // Each of the four wrong passwords gives a pair, 07h for its notice screen and 00h after its
  // answer; the fifth notice screen and the match add the last two 07h, ten in all.
  EXPECT_EQ(attributes, (std::vector<int>{0x07, 0x00, 0x07, 0x00, 0x07, 0x00, 0x07, 0x00, 0x07, 0x07}));
  // Nothing of the lock is shown before the first clear screen.
  EXPECT_EQ(run.stores.substr(0, 2000), std::string(2000, ' '));
}

TEST(LockFlow, ThePromptComparesTheEntryFieldAndWipesTheLine) {
  // A password that starts with a blank and holds a comma is typed in quotes.
  LockRun run(" lead,x");
  // Unquoted, the leading blank is skipped and the comma ends the field, so the first two lines
  // both give "lead". The third opens a quote and never closes it, so the rest of the line is the
  // field.
  run.type_entries({" lead,x", "lead,x", "\" lead,x"});
  EXPECT_EQ(run.run(), LockResult::kMatched);
  EXPECT_EQ(run.fields_asked(), (std::vector<std::string>{"lead", "lead", " lead,x"}));
  EXPECT_EQ(run.entry.length, 0u);
  // A zero length alone could leave the typed characters in the buffer, so every place in it is
  // checked.
  EXPECT_EQ(std::count(run.entry.chars, run.entry.chars + EntryLine::kMaxEntry, 0),
            static_cast<long>(EntryLine::kMaxEntry));
}

TEST(LockFlow, EachRunStartsAtNoFailures) {
  // Two runs of four wrong and the match: a count carried over would alarm.
  for (int i = 0; i < 2; ++i) {
    LockRun run("secret");
    run.type_entries({"1", "2", "3", "4", "secret"});
    EXPECT_EQ(run.run(), LockResult::kMatched);
  }
}

TEST(LockFlow, TheNoticeScreenAfterAWrongPasswordIsTheSameAsTheFirst) {
  // An empty label and a long one: with 55 characters row 5 is 13 + 55 + 11 = 79 wide, one short
  // of the full row.
  for (const std::string& owner : {std::string(""), std::string(55, 'O')}) {
    LockRun run("secret", owner);
    run.type_entries({"x", "secret"});
    run.run();
    const auto& first = run.screens_at_enter[0];
    const auto& second = run.screens_at_enter[1];
    for (int r = 1; r <= 13; ++r) EXPECT_EQ(row_of(first, r), row_of(second, r));
    EXPECT_EQ(row_of(first, 5), padded("Welcome To  {" + owner + "}  Computer"));
    EXPECT_EQ(row_of(first, 13), padded("(P)"));
  }
}

}  // namespace
}  // namespace sentrik::testing
