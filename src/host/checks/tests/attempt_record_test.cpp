// The record counts what the lock's check said, entry by entry, and tells
// each attempt to its sink by number and verdict alone.
#include "host/checks/attempt_record.h"

#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <vector>

namespace sentrik::host {
namespace {

// Matches the entries it was told to; remembers none.
class ScriptedCheck final : public PasswordCheck {
 public:
  explicit ScriptedCheck(std::string right) : right_(std::move(right)) {}
  // Builds the string from pointer and length, so the entry needs no terminator and a zero byte
  // inside it would count.
  bool matches(Text entry) override { return std::string(entry.chars, entry.length) == right_; }

 private:
  std::string right_;
};

// Keeps priority and text as a pair, in order of arrival, so that a test can compare severity,
// wording and sequence at once.
class Lines final : public RecordSink {
 public:
  void write(int priority, const std::string& line) override { lines.push_back({priority, line}); }
  std::vector<std::pair<int, std::string>> lines;
};

// Borrows the bytes of s. A temporary string, as in text("y"), lives until the end of the full
// expression: long enough for the matches() call, but not for a Text kept after it.
Text text(const std::string& s) { return Text{s.data(), s.size()}; }

TEST(AttemptRecord, TellsEachAttemptByNumberAndVerdictOnly) {
  ScriptedCheck check("open sesame");
  Lines sink;
  std::string reason;
  // The lambda captures reason by reference, so the test can change between attempts what the
  // record hears about a failed check.
  AttemptRecord record(check, sink, "ann on pts/3", "the lock password", [&reason] { return reason; });
  EXPECT_FALSE(record.matches(text("guess one")));
  reason = "PAM could not check it: Module is unknown";
  EXPECT_FALSE(record.matches(text("second guess")));
  reason.clear();
  EXPECT_TRUE(record.matches(text("open sesame")));
  // Three attempts give four lines, since the record first announces the lock. An empty reason
  // yields a notice of a wrong password, a filled one a warning that carries it. Comparing the
  // whole vector also proves that no guess leaks into a line.
  const std::vector<std::pair<int, std::string>> expected{
      {LOG_INFO, "ann on pts/3: locked; the lock password unlocks"},
      {LOG_NOTICE, "ann on pts/3: attempt 1: wrong password"},
      {LOG_WARNING, "ann on pts/3: attempt 2: not unlocked: PAM could not check it: Module is unknown"},
      {LOG_INFO, "ann on pts/3: attempt 3: unlocked"},
  };
  EXPECT_EQ(sink.lines, expected);
  // The attempt PAM could not check counts too, though its line does not call the password wrong.
  EXPECT_EQ(record.wrong(), 2);
}

TEST(AttemptRecord, TellsTheAlarm) {
  ScriptedCheck check("x");
  Lines sink;
  AttemptRecord record(check, sink, "ann on pts/3", "the account password");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(record.matches(text("y")));
  record.alarm_ran();
  // One opening line, five attempts and one alarm make 7, so index 5 is attempt 5 and index 6 the
  // alarm. The assertion stops the test before a missing line is indexed.
  ASSERT_EQ(sink.lines.size(), 7u);
  EXPECT_EQ(sink.lines[5].second, "ann on pts/3: attempt 5: wrong password");
  EXPECT_EQ(sink.lines[6], (std::pair<int, std::string>{LOG_WARNING, "ann on pts/3: intruder alarm after 5 wrong passwords"}));
}

TEST(AttemptRecord, TheSummaryCountsTheWrongOnesAndGivesTheFirstOnesTime) {
  ScriptedCheck check("x");
  Lines sink;
  AttemptRecord record(check, sink, "ann on pts/3", "the lock password");
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(record.summary(now), std::nullopt) << "nothing to tell";

  // matches() is given no time, so the two clock readings bracket the moment the record notes for
  // itself.
  const std::time_t before = std::time(nullptr);
  ASSERT_FALSE(record.matches(text("y")));
  const std::time_t after = std::time(nullptr);
  const std::optional<std::string> one = record.summary(after);
  ASSERT_TRUE(one);
  // rfind with position 0 looks only at the start, which makes it a prefix test.
  EXPECT_EQ(one->rfind("sentrik: 1 wrong password while locked, at ", 0), 0u) << *one;
  // Its time is the attempt's, to the second.
  std::tm local{};
  bool found = false;
  // The second may turn between the two readings, so each second from before to after is tried,
  // and one must give the exact text.
  for (std::time_t t = before; t <= after; ++t) {
    char clock[16];
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    found = found || *one == "sentrik: 1 wrong password while locked, at " + std::string(clock);
  }
  EXPECT_TRUE(found) << *one;

  ASSERT_FALSE(record.matches(text("z")));
  const std::optional<std::string> two = record.summary(std::time(nullptr));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->rfind("sentrik: 2 wrong passwords while locked, the first at ", 0), 0u) << *two;
  // Only the length is compared, because the time varies while HH:MM:SS keeps its eight
  // characters.
  EXPECT_EQ(two->size(), std::string("sentrik: 2 wrong passwords while locked, the first at 14:03:12").size());

  // Read two days later, the time has its date.
  const std::optional<std::string> later = record.summary(std::time(nullptr) + 2 * 24 * 3600);
  ASSERT_TRUE(later);
  // The date and its blank add 11 characters to the clock time; again only the length is fixed.
  EXPECT_EQ(later->size(), std::string("sentrik: 2 wrong passwords while locked, the first at 2026-12-22 14:03:12").size())
      << *later;
}

// One letter for each call puts both count and order into a single string.
class Told final : public AttemptsTold {
 public:
  void wrong_password() override { said += 'W'; }
  void alarm_ran() override { said += 'A'; }
  std::string said;
};

// Under a supervisor: the runs before this one counted in, and each attempt
// told as it happens, for the runs after.
TEST(AttemptRecord, TheSummaryGoesOnFromTheEarlierRunsAndTellsEachAttempt) {
  // Years count from 1900 and months from 0, so 11 is December. mktime reads the fields as local
  // time, the same clock the summary is expected to show.
  std::tm first_at{};
  first_at.tm_year = 2026 - 1900;
  first_at.tm_mon = 11;
  first_at.tm_mday = 20;
  first_at.tm_hour = 14;
  first_at.tm_min = 3;
  first_at.tm_sec = 12;
  // A negative value leaves it to mktime to find out whether daylight saving time applies.
  first_at.tm_isdst = -1;
  const std::time_t first = std::mktime(&first_at);
  // The tally holds wrong passwords, alarms and the time of the first wrong one. In the first row
  // 5 earlier and 2 new make 7, with the earlier time kept; a tally without alarms leaves them out
  // of the sentence.
  const struct {
    AttemptTally earlier;
    int wrong_now;
    const char* summary;
  } cases[] = {
      {{5, 1, first}, 2, "sentrik: 7 wrong passwords and 1 alarm while locked, the first at 2026-12-20 14:03:12"},
      {{5, 1, first}, 0, "sentrik: 5 wrong passwords and 1 alarm while locked, the first at 2026-12-20 14:03:12"},
      {{10, 2, first}, 1, "sentrik: 11 wrong passwords and 2 alarms while locked, the first at 2026-12-20 14:03:12"},
      {{1, 0, first}, 0, "sentrik: 1 wrong password while locked, at 2026-12-20 14:03:12"},
      {{1, 0, first}, 1, "sentrik: 2 wrong passwords while locked, the first at 2026-12-20 14:03:12"},
  };
  for (const auto& c : cases) {
    ScriptedCheck check("x");
    Lines sink;
    Told told;
    AttemptRecord record(check, sink, "ann on pts/3", "the lock password", {}, c.earlier, &told);
    for (int i = 0; i < c.wrong_now; ++i) EXPECT_FALSE(record.matches(text("y")));
    EXPECT_TRUE(record.matches(text("x")));
    EXPECT_EQ(record.summary(std::time(nullptr)), std::optional<std::string>(c.summary));
    EXPECT_EQ(told.said, std::string(static_cast<size_t>(c.wrong_now), 'W')) << "the unlock is not told";
    // In the first row this is 2, although the summary says 7: the earlier runs enter the summary
    // but not wrong().
    EXPECT_EQ(record.wrong(), c.wrong_now) << "this run's own";
  }
  ScriptedCheck check("x");
  Lines sink;
  Told told;
  AttemptRecord record(check, sink, "ann on pts/3", "the lock password", {}, {}, &told);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(record.matches(text("y")));
  // The alarm reaches the listener when the record is told of it, hence a single A after the five
  // Ws.
  record.alarm_ran();
  EXPECT_EQ(told.said, "WWWWWA");
}

}  // namespace
}  // namespace sentrik::host
