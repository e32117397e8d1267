// sentrik --until-match through a pseudo-terminal: whatever ends one lock
// run but the right password, a fresh one takes the terminal, and the
// parent ends with 0 only after the password.
#include <gtest/gtest.h>
#include <string.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>


#include "host/exit_status.h"
#include "host/tests/lock_fixture.h"

namespace sentrik::host::testing {
namespace {

class UntilMatchTest : public LockFixture {
 protected:
  std::unique_ptr<ProgramRun> start_locked() {
    auto run = start({"--until-match", "--sound", "off"});
    EXPECT_TRUE(prompt_shown(*run)) << run->output();
    return run;
  }
  // The one lock run of the parent.
  static pid_t lock_of(ProgramRun& run) {
    std::vector<pid_t> children;
    eventually([&] {
      children = children_of(run.pid());
      return children.size() == 1 && running(children[0]);
    });
    return children.size() == 1 ? children[0] : -1;
  }
  // A lock run other than `old`, showing its first notice screen in what was
  // written from `from` on.
  static void expect_fresh_run(ProgramRun& run, pid_t old, size_t from) {
    EXPECT_TRUE(eventually([&] {
      const std::vector<pid_t> now = children_of(run.pid());
      return now.size() == 1 && now[0] != old && running(now[0]);
    })) << "no fresh lock run";
    EXPECT_TRUE(prompt_shown(run, from)) << ScreenModel(run.output()).text();
    EXPECT_FALSE(run.exit_within(0).has_value()) << "the parent ended";
  }
};

// Killed at the prompt or in the middle of the alarm, by a signal no
// program can catch or by a crash, the run is followed by a fresh one; the
// parent goes on, and opens only to the password.
TEST_F(UntilMatchTest, ARunKilledIsFollowedByAFreshOne) {
  const struct {
    int signal;
    bool in_alarm;
  } cases[] = {{SIGKILL, false}, {SIGSEGV, false}, {SIGKILL, true}, {SIGSEGV, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.in_alarm ? " in the alarm" : " at the prompt"));
    auto run = start_locked();
    if (c.in_alarm) five_wrong_to_alarm(*run);
    const pid_t first = lock_of(*run);
    ASSERT_GT(first, 0);
    if (!c.in_alarm) {  // in the middle of a password, its keys read
      run->type("QZ");
      ASSERT_TRUE(eventually([&] { return ScreenModel(run->output()).cursor_column() == 4; }));
    }
    const size_t from = run->output().size();
    ASSERT_EQ(kill(first, c.signal), 0);
    expect_fresh_run(*run, first, from);
    enter(*run, kPassword);
    EXPECT_EQ(run->exit_within(20000), kExitSuccess) << ScreenModel(run->output()).text();
    expect_terminal_given_back(*run);
  }
}

TEST_F(UntilMatchTest, TheAlarmIsFollowedByAFreshRunAndOnlyThePasswordEndsIt) {
  auto run = start_locked();
  const pid_t first = lock_of(*run);
  five_wrong_to_alarm(*run);
  const size_t from = run->output().size();
  // The alarm's 12.6 s of tone, on a busy machine.
  ASSERT_TRUE(eventually([&] { return !running(first); }, 40000));
  expect_fresh_run(*run, first, from);
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

// A run that ends with a caught signal is no success either. Between two
// runs the terminal is in its own modes again, where Ctrl+C, Ctrl+\ and
// Ctrl+Z are signals to the parent and its run: both ignore them.
TEST_F(UntilMatchTest, ARunEndedBySigtermIsFollowedByAFreshOneWhateverIsTypedBetween) {
  auto run = start_locked();
  const pid_t first = lock_of(*run);
  const size_t from = run->output().size();
  ASSERT_EQ(kill(first, SIGTERM), 0);
  ASSERT_TRUE(eventually([&] { return !running(first); }));
  ASSERT_TRUE(eventually([&] { return !ScreenModel(run->output()).alternate(); })) << "the run gave nothing back";
  for (int round = 0; round < 20; ++round) run->type("\x03\x1c\x1a");
  expect_fresh_run(*run, first, from);
  run->type("\x03\x1c\x1a");
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
}

// The keys that would end a shell's job, as signals to the parent, between
// two runs or during one: the parent goes on.
TEST_F(UntilMatchTest, TheParentIgnoresInterruptQuitAndStop) {
  auto run = start_locked();
  const pid_t lock = lock_of(*run);
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP}) ASSERT_EQ(kill(run->pid(), signal), 0);
  EXPECT_FALSE(run->exit_within(500).has_value());
  EXPECT_TRUE(running(lock));
  EXPECT_EQ(state_of(run->pid()), 'S') << "the parent is not asleep";
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
}

// Told to end, the parent ends the run, which gives the terminal back, and
// says it was ended: whatever started it must not take that for the password.
TEST_F(UntilMatchTest, EndingTheParentEndsTheRunAndIsNoSuccess) {
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    auto run = start_locked();
    const pid_t lock = lock_of(*run);
    run->type("QZ");
    ASSERT_EQ(kill(run->pid(), signal), 0);
    EXPECT_EQ(run->exit_within(20000), kExitSignalBase + signal);
    EXPECT_FALSE(running(lock)) << "the run goes on without its parent";
    expect_terminal_given_back(*run);
  }
}

// Killed outright, the parent cannot pass anything on; the run sees its
// parent gone and gives the terminal back instead of locking it for no one.
TEST_F(UntilMatchTest, AParentKilledOutrightTakesTheRunWithIt) {
  auto run = start_locked();
  const pid_t lock = lock_of(*run);
  ASSERT_EQ(kill(run->pid(), SIGKILL), 0);
  EXPECT_EQ(run->exit_within(20000), kExitSignalBase + SIGKILL);
  EXPECT_TRUE(eventually([&] { return !running(lock); })) << "the run outlived its parent";
  EXPECT_TRUE(eventually([&] { return !ScreenModel(run->output()).alternate(); }));
  expect_terminal_given_back(*run);
}

// A refusal would only repeat: the parent ends with it, after the run's one
// message, and never asks for a first password, even its owner at its terminal.
TEST_F(UntilMatchTest, ARefusalEndsTheParentWithTheRefusal) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> spoil;  // in turn, on the same file
    const char* message;
  } cases[] = {
      {"settings others can write", [](const std::string& file) { chmod(file.c_str(), 0666); },
       "fix it with: chmod 600"},
      {"no settings file", [](const std::string& file) { unlink(file.c_str()); },
       "there is no settings file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil(config_);
    auto run = start({"--until-match", "--sound", "off"});
    EXPECT_EQ(run->exit_within(20000), kExitRefused);
    const std::string said = run->output();
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(said.find("New lock password"), std::string::npos) << "a first password was asked for";
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << "the terminal was drawn on";
  }
  EXPECT_NE(access(config_.c_str(), F_OK), 0) << "a settings file was made";
}

TEST_F(UntilMatchTest, OnlyWithLocking) {
  auto run = start({"--until-match", "--set-password"});
  EXPECT_EQ(run->exit_within(20000), kExitRefused);
  EXPECT_NE(run->output().find("--until-match only goes with locking"), std::string::npos);
}

}  // namespace
}  // namespace sentrik::host::testing
