// The record of a lock run as the system log receives it, read from a socket
// bound in place of /dev/log in a mount namespace of the test's own (root
// only): for the lock password and the account's alike, each attempt by its
// number and verdict, the unlock and the alarm, and no part of any entry in
// any message; after an unlock, one line that counts the wrong passwords.
#include <gtest/gtest.h>
#include <signal.h>
#include <syslog.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/process/refusal.h"
#include "host/process/who_and_where.h"
#include "host/tests/lock_session.h"
#include "host/tests/pam_services.h"
#include "host/tests/private_system.h"
#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::host {
namespace {

using testing::LockSession;
using testing::LogMessage;
using testing::PamServices;
using testing::PrivateSystem;

// Characters that no message of the program or of PAM holds, so that any
// four of them in a row found in the log came from an entry.
constexpr const char* kRight = "Rq%Zx&7!";
constexpr const char* kWrong[] = {"Wq^Zy~3", "\"  Kz,9|Xv\""};

// Every run of four characters of the entries typed.
std::vector<std::string> pieces_of_the_entries() {
  std::vector<std::string> pieces;
  std::vector<std::string> entries{kRight};
  entries.insert(entries.end(), std::begin(kWrong), std::end(kWrong));
  for (const std::string& entry : entries) {
    for (size_t i = 0; i + 4 <= entry.size(); ++i) pieces.push_back(entry.substr(i, 4));
  }
  return pieces;
}

void expect_no_entry_in(const std::vector<LogMessage>& log) {
  for (const LogMessage& message : log) {
    for (const std::string& piece : pieces_of_the_entries()) {
      EXPECT_EQ(message.raw.find(piece), std::string::npos) << "'" << piece << "' in: " << message.raw;
    }
  }
}

// The program's own messages, each checked to be authpriv, without the
// "USER on pts/N: " that starts each.
std::vector<std::pair<int, std::string>> program_lines(const std::vector<LogMessage>& log) {
  const std::regex who("^" + real_user_name() + " on pts/[0-9]+: ");
  std::vector<std::pair<int, std::string>> lines;
  for (const LogMessage& message : log) {
    if (message.ident != "sentrik") continue;
    EXPECT_EQ(message.facility, LOG_AUTHPRIV) << message.raw;
    std::smatch start;
    EXPECT_TRUE(std::regex_search(message.text, start, who)) << message.raw;
    lines.push_back({message.level, start.suffix()});
  }
  return lines;
}

enum class Source { kLockPassword, kAccount };

class RecordTest : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    const Result<PrivateSystem*> system = PrivateSystem::get();
    if (!system) GTEST_SKIP() << "skipped: " << system.why() << "; run the tests as root (CI does)";
    system_ = *system;
    if (GetParam() == Source::kAccount) {
      pam_.matrix({real_user_name() + ":" + kRight + ":sentrik"});
      arguments_.push_back("--account");
    } else {
      ASSERT_EQ(testing::run_with_input({program_, "--config", config_, "--set-password"},
                                        std::string(kRight) + "\n"),
                0);
    }
    system_->take_log();  // what came before this test
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  LockSession lock(const std::vector<std::string>& more = {}) {
    std::vector<std::string> command{program_, "--config", config_};
    command.insert(command.end(), arguments_.begin(), arguments_.end());
    command.insert(command.end(), more.begin(), more.end());
    testing::PamWrapperStart start;
    return LockSession(command, pam_.environment(), dir_ + "/rec.wav");
  }
  // The lock's own lines: the record of the account's start-up trial, which
  // only the account's lock writes, checked and dropped from the front.
  std::vector<std::pair<int, std::string>> lock_lines(const std::vector<LogMessage>& log) const {
    std::vector<std::pair<int, std::string>> lines = program_lines(log);
    if (GetParam() != Source::kAccount) return lines;
    const std::pair<int, std::string> trial{
        LOG_INFO,
        "the start-up trial of the account's password, with an entry no one can type, failed as it must (not a "
        "wrong password)"};
    EXPECT_TRUE(!lines.empty() && lines.front() == trial) << "no record of the trial first";
    if (!lines.empty() && lines.front() == trial) lines.erase(lines.begin());
    return lines;
  }
  std::string name_of_the_password() const {
    return GetParam() == Source::kAccount ? "the account password (PAM service sentrik)" : "the lock password";
  }

  PrivateSystem* system_ = nullptr;
  std::string dir_ = terminal::testing::make_temp_dir("sentrik-record");
  PamServices pam_{dir_ + "/pam"};
  std::string program_ = SENTRIK_PROGRAM;
  std::string config_ = dir_ + "/sentrik.conf";
  std::vector<std::string> arguments_;
};

// The clock times, to the second, from `from` to `to`.
std::vector<std::string> clock_times(std::time_t from, std::time_t to) {
  std::vector<std::string> times;
  for (std::time_t t = from; t <= to; ++t) {
    std::tm local{};
    char clock[16];
    localtime_r(&t, &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    times.push_back(clock);
  }
  return times;
}

TEST_P(RecordTest, EachAttemptIsLoggedAndTheWrongOnesCountedAfterTheUnlock) {
  LockSession session = lock();
  const std::time_t before_first = std::time(nullptr);
  session.enter(kWrong[0]);
  const std::time_t after_first = std::time(nullptr);
  session.enter(kWrong[1]);
  session.enter(kRight);
  ASSERT_EQ(session.end(), kExitSuccess) << session.output();

  const std::vector<LogMessage> log = system_->take_log();
  const std::vector<std::pair<int, std::string>> expected{
      {LOG_INFO, "locked; " + name_of_the_password() + " unlocks"},
      {LOG_NOTICE, "attempt 1: wrong password"},
      {LOG_NOTICE, "attempt 2: wrong password"},
      {LOG_INFO, "attempt 3: unlocked"},
  };
  EXPECT_EQ(lock_lines(log), expected);
  expect_no_entry_in(log);

  const std::string output = session.output();
  bool counted = false;
  for (const std::string& at : clock_times(before_first, after_first)) {
    counted = counted ||
              output.find("sentrik: 2 wrong passwords while locked, the first at " + at + "\r\n") != std::string::npos;
  }
  EXPECT_TRUE(counted) << output;
}

TEST_P(RecordTest, QuietDropsTheLineButNotTheLog) {
  LockSession session = lock({"--quiet"});
  session.enter(kWrong[0]);
  session.enter(kRight);
  ASSERT_EQ(session.end(), kExitSuccess) << session.output();
  EXPECT_EQ(session.output().find("wrong password"), std::string::npos) << session.output();
  const std::vector<std::pair<int, std::string>> lines = lock_lines(system_->take_log());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].second, "attempt 1: wrong password");
  EXPECT_EQ(lines[2].second, "attempt 2: unlocked");
}

TEST_P(RecordTest, TheAlarmIsLogged) {
  LockSession session = lock();
  for (int attempt = 0; attempt < 5; ++attempt) session.enter(kWrong[attempt % 2]);
  ASSERT_EQ(session.end(), kExitAlarm) << session.output();
  const std::vector<LogMessage> log = system_->take_log();
  const std::vector<std::pair<int, std::string>> lines = lock_lines(log);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5].second, "attempt 5: wrong password");
  EXPECT_EQ(lines[6], (std::pair<int, std::string>{LOG_WARNING, "intruder alarm after 5 wrong passwords"}));
  expect_no_entry_in(log);
}

TEST_P(RecordTest, ALogThatTakesNoLinesNeverHoldsTheLock) {
  LockSession session = lock();
  system_->stop_taking_lines(true);
  // The record of this one waits for the log, on the check's thread; the
  // lock's own thread still answers a signal, and gives the terminal back.
  session.enter(kWrong[0]);
  session.send_signal(SIGTERM);
  const int status = session.end();
  system_->stop_taking_lines(false);
  ASSERT_EQ(status, kExitSignalBase + SIGTERM) << session.output();
  EXPECT_NE(session.output().rfind("\x1b[?1049l"), std::string::npos) << "the terminal was not given back";
}

INSTANTIATE_TEST_SUITE_P(BothPasswords, RecordTest, ::testing::Values(Source::kLockPassword, Source::kAccount),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           return info.param == Source::kAccount ? "Account" : "LockPassword";
                         });

}  // namespace
}  // namespace sentrik::host
