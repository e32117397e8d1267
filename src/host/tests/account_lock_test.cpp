// sentrik --account through a pseudo-terminal, with pam_wrapper's pam_matrix
// in place of the system's PAM stack: the account's password opens the lock
// as the lock's own does, the field rule applied first; a stack that PAM
// cannot check is a refusal before the terminal is taken; and the real
// pam_faillock's count and lockout outlast a new start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/process/refusal.h"
#include "host/process/who_and_where.h"
#include "host/process/tests/file_text.h"
#include "host/tests/lock_session.h"
#include "host/tests/pam_services.h"
#include "host/tests/program_run.h"
#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::host {
namespace {

using testing::file_text;
using testing::LockSession;
using testing::PamServices;

constexpr const char* kRight = "Right one";

class AccountLockTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The account is the one this test runs as; pam_matrix needs no such
  // account on the machine, only its line.
  std::string passdb_line(const std::string& password) const { return user_ + ":" + password + ":sentrik"; }

  LockSession lock(std::vector<std::string> more = {"--account"}) {
    std::vector<std::string> command{program_, "--config", config_};
    command.insert(command.end(), more.begin(), more.end());
    testing::PamWrapperStart start;
    return LockSession(command, pam_.environment(), recording_);
  }
  // A command that is no lock (a setting), on a terminal all the same.
  int run_command(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<std::string> command{program_, "--config", config_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testing::PamWrapperStart start;  // held to the end: a setting is soon stored
    testing::ProgramRun run(command, pam_.environment());
    int64_t ended = 0;
    const int status = run.wait_for_exit(ended);
    if (output != nullptr) *output = run.output();
    return status;
  }

  std::string dir_ = terminal::testing::make_temp_dir("sentrik-account");
  PamServices pam_{dir_ + "/pam"};
  std::string user_ = real_user_name();
  std::string program_ = SENTRIK_PROGRAM;
  std::string config_ = dir_ + "/sentrik.conf";  // none: --account needs no settings file
  std::string recording_ = dir_ + "/rec.wav";
};

// Each entry is typed as a line at the prompt; the field rule takes the
// password out of it before PAM sees it.
struct EntryCase {
  const char* name;
  const char* password;
  std::vector<std::string> entries;  // the last one unlocks
  const char* summary;               // the line after the unlock, or nullptr for none
};

const EntryCase kEntries[] = {
    {"right at once", kRight, {kRight}, nullptr},
    {"a wrong one first", kRight, {"right one", kRight}, "sentrik: 1 wrong password while locked, at "},
    {"two wrong first", kRight, {"Right on", "Right one!", kRight},
     "sentrik: 2 wrong passwords while locked, the first at "},
    {"blanks before it are skipped, a comma ends it", kRight, {"   Right one,and more"}, nullptr},
    // (pam_matrix drops blanks at the start of its passwords; the real
    // pam_unix test has one that starts with blanks.)
    {"one with a comma, typed in quotes", "a, b", {"a, b", "\"a, b\""},
     "sentrik: 1 wrong password while locked, at "},
    {"blanks before the quote; the closing one left out", "a, b", {"   \"a, b"}, nullptr},
    {"a blank in quotes is part of it", kRight, {"\" Right one\"", kRight},
     "sentrik: 1 wrong password while locked, at "},
};

TEST_F(AccountLockTest, EntriesCheckAsTheFieldRuleSaysAndEachWrongOneBeeps) {
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.name);
    pam_.matrix({passdb_line(c.password)});
    LockSession session = lock();
    for (const std::string& entry : c.entries) session.enter(entry);
    ASSERT_EQ(session.end(), kExitSuccess) << session.output();
    // One beep for each wrong password and one for the unlock, each whole:
    // the wrong ones were answered on the lock's screen, which then took
    // a fresh entry.
    const auto tones = session.tones();
    ASSERT_EQ(tones.size(), c.entries.size());
    for (const auto& tone : tones) EXPECT_NEAR(double(tone.length), double(testing::kBeepSamples), 1.0);
    const std::string output = session.output();
    if (c.summary == nullptr) {
      EXPECT_EQ(output.find("wrong password"), std::string::npos) << output;
    } else {
      EXPECT_NE(output.find(c.summary), std::string::npos) << output;
    }
    std::filesystem::remove(recording_);
  }
}

TEST_F(AccountLockTest, PamMessagesAreHandledNotAnswered) {
  // pam_matrix's "verbose" sends an error message for a wrong password and
  // an information for a right one, within the authentication.
  pam_.matrix({passdb_line(kRight)}, "verbose");
  LockSession session = lock();
  session.enter("wrong");
  session.enter(kRight);
  ASSERT_EQ(session.end(), kExitSuccess) << session.output();
  EXPECT_EQ(session.tones().size(), 2u);
}

// Five tones: four beeps, then the fifth wrong password's beep and the alarm
// as one.
void expect_the_alarm(LockSession& session) {
  ASSERT_EQ(session.end(), kExitAlarm) << session.output();
  const auto tones = session.tones();
  ASSERT_EQ(tones.size(), 5u);
  EXPECT_NEAR(double(tones[4].length), double(testing::kAlarmSamples), 1.0);
  EXPECT_EQ(session.output().find("wrong password"), std::string::npos) << "a summary after the alarm";
}

TEST_F(AccountLockTest, FiveWrongSetOffTheAlarm) {
  pam_.matrix({passdb_line(kRight)});
  LockSession session = lock();
  for (const char* near_miss : {"Right on", "Right one!", "right one", "Right  one", "\"Right one \""}) {
    session.enter(near_miss);
  }
  expect_the_alarm(session);
}

TEST_F(AccountLockTest, AnAccountWithAnEmptyPasswordNeverUnlocks) {
  pam_.matrix({passdb_line("")});  // pam_matrix itself takes the empty entry
  LockSession session = lock();
  for (const char* entry : {"", "\"\"", "   ", "\"", "anything"}) session.enter(entry);
  expect_the_alarm(session);
}

struct Refusal {
  const char* name;
  std::string service;  // "sentrik"; empty: none, so "other" (pam_deny)
  const char* words;    // a part of the message
};

TEST_F(AccountLockTest, AStackThatCannotCheckIsARefusalWithTheTerminalUntouched) {
  const std::string matrix = pam_.matrix_module();
  pam_.matrix({"someone-else:x:sentrik"});  // the passdb file; each case writes its own service
  const Refusal refusals[] = {
      {"every step denies", "auth required pam_deny.so\naccount required pam_deny.so\n",
       "PAM refused without asking for the password (Authentication failure): no password could open the lock"},
      {"no service file; other denies", "", "PAM refused without asking for the password"},
      {"a module that cannot be loaded",
       "auth required /nonexistent/pam_sentrik_test.so\naccount required pam_permit.so\n",
       "PAM cannot check the password: Module is unknown"},
      {"every step lets anyone in", "auth required pam_permit.so\naccount required pam_permit.so\n",
       "PAM accepted an entry that is not the password (Success): the lock would open with anything"},
      {"the password is asked for with echo on",
       "auth required " + matrix + " echo\naccount required " + matrix + "\n",
       // pam_matrix's word for an answer it did not get
       "PAM cannot check the password: Authentication service cannot retrieve authentication info"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    pam_.sentrik_service(c.service);
    LockSession session = lock();
    ASSERT_EQ(session.end(), kExitRefused) << session.output();
    // One line and nothing else: no escape sequence, so nothing was drawn.
    const std::string expected = "sentrik: the account password cannot be checked here (PAM service sentrik, "
                                 "/etc/pam.d/sentrik): ";
    const std::string output = session.output();
    EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
    EXPECT_NE(output.find(c.words), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    EXPECT_FALSE(std::filesystem::exists(recording_)) << "a refused start made a recording";
  }
}

TEST_F(AccountLockTest, WhatOnlyTheAccountStepTellsShowsAtTheLock) {
  // The trial at start asks no account step, so these lock the terminal;
  // the right password then counts as a wrong one, and opens nothing.
  const std::string matrix = pam_.matrix_module();
  const struct {
    const char* name;
    std::string passdb_user;
    std::string account;  // the service's account line
  } cases[] = {
      {"the account is refused", user_, "account required pam_deny.so\n"},
      {"the user is not in the stack's database", "someone-else", "account required " + matrix + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pam_.matrix({c.passdb_user + ":" + kRight + ":sentrik"});
    pam_.sentrik_service("auth required " + matrix + "\n" + c.account);
    LockSession session = lock();
    session.enter(kRight);
    session.send_signal(SIGTERM);
    ASSERT_EQ(session.end(), kExitSignalBase + SIGTERM) << session.output();
    EXPECT_EQ(session.tones().size(), 1u);
    std::filesystem::remove(recording_);
  }
}

// The failure records of `user` in pam_faillock's folder `tally`, as the
// administrator reads them: a header line for the user, then one line for
// each record with its time, source and validity.
std::string failure_records(const std::string& tally, const std::string& user) {
  const std::string command = std::string(FAILLOCK_PROGRAM) + " --dir " + tally + " --user " + user + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string text;
  char part[256];
  for (size_t got; (got = std::fread(part, 1, sizeof part, pipe)) > 0;) text.append(part, got);
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + text);
  return text;
}

// Records still counted: their lines end in "V" (valid), others' in "I".
int counted_failures(const std::string& records) {
  int counted = 0;
  std::istringstream lines(records);
  for (std::string line; std::getline(lines, line);) counted += line.size() > 1 && line.back() == 'V';
  return counted;
}

TEST_F(AccountLockTest, PamFaillocksCountAndLockoutOutlastARestart) {
  // The stack of pam_faillock's manual: a lockout after deny=3 failures, the
  // count cleared by a login that succeeds (authsucc, and the account step);
  // its settings and records all in this test's folder.
  const std::string tally = dir_ + "/faillock";
  ASSERT_TRUE(std::filesystem::create_directory(tally));
  { std::ofstream none(dir_ + "/faillock.conf"); }  // none of the machine's settings
  const std::string faillock = "pam_faillock.so conf=" + dir_ + "/faillock.conf dir=" + tally;
  const std::string counting = " deny=3 unlock_time=600 even_deny_root\n";  // root too: tests may run as root
  const std::string matrix = pam_.matrix_module();
  pam_.matrix({passdb_line(kRight)});  // the passdb file; the service is this one
  pam_.sentrik_service("auth required " + faillock + " preauth" + counting +
                       "auth [success=1 default=bad] " + matrix + "\n" +
                       "auth [default=die] " + faillock + " authfail" + counting +
                       "auth sufficient " + faillock + " authsucc" + counting +
                       "auth required pam_deny.so\n" +
                       "account required " + faillock + "\n" +
                       "account required " + matrix + "\n");
  const auto failures = [&] { return counted_failures(failure_records(tally, user_)); };
  {
    // The trial is a failed authentication, and is counted as one; the
    // right password is a login that succeeds, and clears the count.
    LockSession session = lock();
    EXPECT_EQ(failures(), 1);
    session.enter("Right on");
    EXPECT_EQ(failures(), 2);
    session.enter(kRight);
    ASSERT_EQ(session.end(), kExitSuccess) << session.output();
    EXPECT_EQ(failures(), 0);
  }
  std::string records;
  {
    // The trial and two wrong passwords lock the account out; the third
    // and the right one are refused, and no more is counted.
    LockSession session = lock();
    for (const char* wrong : {"Right on", "right one", "Right one!"}) session.enter(wrong);
    records = failure_records(tally, user_);
    EXPECT_EQ(counted_failures(records), 3) << records;
    session.enter(kRight);
    session.send_signal(SIGTERM);
    EXPECT_EQ(session.end(), kExitSignalBase + SIGTERM) << "the right password opened an account locked out";
    EXPECT_EQ(failure_records(tally, user_), records);
  }
  // A new start, as --until-match makes after a kill: its trial changes no
  // record, and the lockout holds.
  LockSession session = lock();
  EXPECT_EQ(failure_records(tally, user_), records) << "the trial at start changed the failure records";
  session.enter(kRight);
  session.send_signal(SIGTERM);
  EXPECT_EQ(session.end(), kExitSignalBase + SIGTERM) << "the right password opened an account locked out";
  EXPECT_EQ(failure_records(tally, user_), records);
}

TEST_F(AccountLockTest, UseAccountIsTheSettingAndSetPasswordSwitchesBack) {
  pam_.sentrik_service("auth required pam_deny.so\naccount required pam_deny.so\n");
  std::string output;
  ASSERT_EQ(run_command({"--use-account"}, &output), kExitRefused) << output;
  EXPECT_NE(output.find("; nothing was changed"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(config_)) << "a refused --use-account wrote the settings";

  pam_.matrix({passdb_line(kRight)});
  ASSERT_EQ(run_command({"--use-account"}, &output), kExitSuccess) << output;
  EXPECT_NE(file_text(config_).find("\ncheck = account\n"), std::string::npos) << file_text(config_);
  {
    LockSession session = lock({});  // no --account: the file says so
    session.enter(kRight);
    ASSERT_EQ(session.end(), kExitSuccess) << session.output();
  }

  const std::string own = "own one";
  const std::string set = "printf '%s\\n' '" + own + "' | " + program_ + " --config " + config_ +
                          " --set-password 2>&1";
  std::FILE* pipe = popen(set.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char said[512] = {};
  const size_t got = std::fread(said, 1, sizeof said - 1, pipe);
  ASSERT_EQ(pclose(pipe), 0) << std::string(said, got);
  EXPECT_NE(std::string(said, got).find("the lock opens with it again, not with the account password"),
            std::string::npos)
      << said;
  EXPECT_NE(file_text(config_).find("\ncheck = password\n"), std::string::npos) << file_text(config_);
  std::filesystem::remove(recording_);
  LockSession session = lock({});
  session.enter(kRight);  // the account's: wrong now
  session.enter(own);
  ASSERT_EQ(session.end(), kExitSuccess) << session.output();
  EXPECT_EQ(session.tones().size(), 2u);
}

}  // namespace
}  // namespace sentrik::host
