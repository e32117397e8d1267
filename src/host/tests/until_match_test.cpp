// sentrik --until-match through a pseudo-terminal: whatever ends one lock
// run but the right password, a fresh one takes the terminal, which stays
// held meanwhile, and the supervisor ends with 0 only after the password.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>

#include "host/process/refusal.h"
#include "host/process/tests/file_text.h"
#include "host/tests/lock_fixture.h"

namespace sentrik::host::testing {
namespace {

constexpr const char* kLeavesTheAlternateScreen = "\x1b[?1049l";
constexpr const char* kSizeRequest = "Locked. Make this terminal at least 80 x 24 to see the lock.";
// The alarm's 12.6 s of tone, on a busy machine.
constexpr int kAlarmEndsWithinMs = 40000;

class UntilMatchTest : public LockFixture {
 protected:
  std::unique_ptr<ProgramRun> start_locked() {
    auto run = start({"--until-match", "--sound", "off"});
    EXPECT_TRUE(prompt_shown(*run)) << run->output();
    return run;
  }
  // The one lock run of the supervisor.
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
    EXPECT_FALSE(run.exit_within(0).has_value()) << "the supervisor ended";
  }
  // The terminal as a run or the supervisor holds it: no echo, no lines, no
  // signals from the keyboard, the lock's screen, and since byte `from`
  // never the shell's.
  static void expect_held(ProgramRun& run, size_t from) {
    const std::optional<termios> modes = run.modes();
    ASSERT_TRUE(modes.has_value());
    EXPECT_EQ(modes->c_lflag & (ECHO | ICANON | ISIG), 0u) << "the terminal is in the shell's modes";
    const std::string bytes = run.output();
    EXPECT_EQ(bytes.find(kLeavesTheAlternateScreen, from), std::string::npos) << "the shell's screen was shown";
    EXPECT_TRUE(ScreenModel(bytes).alternate());
  }
};

// Killed at the prompt or in the middle of the alarm, by a signal no
// program can catch or by a crash, the run is followed by a fresh one; the
// supervisor goes on, and opens only to the password.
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
      ASSERT_TRUE(entry_shows(*run, 2));
    }
    const size_t from = run->output().size();
    ASSERT_TRUE(signal_process(first, c.signal));
    expect_fresh_run(*run, first, from);
    enter(*run, kPassword);
    EXPECT_EQ(run->exit_within(20000), kExitSuccess) << ScreenModel(run->output()).text();
    expect_terminal_given_back(*run);
  }
}

// What is done to the settings file while locked changes nothing: they were
// read once, before the first run. After the alarm as after a kill, the
// fresh run greets the owner and opens to the password it was started with.
TEST_F(UntilMatchTest, TheAlarmIsFollowedByAFreshRunAndOnlyThePasswordEndsIt) {
  auto run = start_locked();
  const pid_t first = lock_of(*run);
  ASSERT_EQ(unlink(config_.c_str()), 0);
  five_wrong_to_alarm(*run);
  const size_t from = run->output().size();
  ASSERT_TRUE(eventually([&] { return !running(first); }, kAlarmEndsWithinMs));
  expect_fresh_run(*run, first, from);
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

// The line after the unlock counts the wrong passwords of every run since
// the supervisor started, a run killed among them, and the alarms; its time
// is the first one's.
TEST_F(UntilMatchTest, TheLineAfterTheUnlockCountsEveryRun) {
  auto run = start_locked();
  const pid_t alarmed = lock_of(*run);
  const std::time_t before_first = std::time(nullptr);
  five_wrong_to_alarm(*run);
  const std::time_t alarm_began = std::time(nullptr);
  size_t from = run->output().size();
  ASSERT_TRUE(eventually([&] { return !running(alarmed); }, kAlarmEndsWithinMs));
  expect_fresh_run(*run, alarmed, from);
  const auto enter_wrong = [&] {
    run->type(kWrong);
    ASSERT_TRUE(entry_shows(*run, std::string(kWrong).size()));
    run->type("\r");
    ASSERT_TRUE(entry_shows(*run, 0)) << "no fresh prompt after the wrong password";
  };
  enter_wrong();
  const pid_t killed = lock_of(*run);
  from = run->output().size();
  ASSERT_TRUE(signal_process(killed, SIGKILL));
  expect_fresh_run(*run, killed, from);
  enter_wrong();
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  const std::string output = run->output();
  const std::string said = "sentrik: 7 wrong passwords and 1 alarm while locked, the first at ";
  const size_t at = output.find(said);
  ASSERT_NE(at, std::string::npos) << output.substr(output.rfind("\x1b[?1049l") + 1);
  bool first = false;
  for (std::time_t t = before_first; t <= alarm_began; ++t) {
    std::tm local{};
    char clock[16];
    localtime_r(&t, &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    first = first || output.compare(at + said.size(), std::strlen(clock), clock) == 0;
  }
  EXPECT_TRUE(first) << "not the first one's time: " << output.substr(at);
}

TEST_F(UntilMatchTest, TheSettingsAreReadOnceWhateverIsDoneToThemWhileLocked) {
  auto run = start_locked();
  const std::string good = file_text(config_);
  const auto rewrite = [&](const std::string& text) { std::ofstream(config_, std::ios::trunc) << text; };
  const struct {
    const char* what;
    std::function<void()> spoil;
  } spoiled[] = {
      {"removed", [&] { ASSERT_EQ(unlink(config_.c_str()), 0); }},
      {"emptied", [&] { rewrite(""); }},
      {"corrupted", [&] { rewrite("password = no hash\nowner\n"); }},
      {"made writable by others", [&] { rewrite(good); ASSERT_EQ(chmod(config_.c_str(), 0666), 0); }},
      {"given to another user",
       [&] {
         if (geteuid() == 0) {
           ASSERT_EQ(chown(config_.c_str(), 65534, 65534), 0);
         }
       }},
  };
  for (const auto& s : spoiled) {
    SCOPED_TRACE(s.what);
    s.spoil();
    const pid_t lock = lock_of(*run);
    const size_t from = run->output().size();
    ASSERT_TRUE(signal_process(lock, SIGKILL));
    expect_fresh_run(*run, lock, from);
  }

  // No descriptor to be had: no run can start, and the terminal stays held
  // until one can.
  SCOPED_TRACE("the open-file limit lowered");
  rlimit found{};
  ASSERT_EQ(prlimit(run->pid(), RLIMIT_NOFILE, nullptr, &found), 0);
  const rlimit lowered{STDERR_FILENO + 1, found.rlim_max};  // the soft limit: raised again without privilege
  ASSERT_EQ(prlimit(run->pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
  const pid_t lock = lock_of(*run);
  const size_t from = run->output().size();
  ASSERT_TRUE(signal_process(lock, SIGKILL));
  EXPECT_FALSE(run->exit_within(2500).has_value()) << "the supervisor ended: " << run->output().substr(from);
  EXPECT_TRUE(children_of(run->pid()).empty());
  expect_held(*run, from);
  ASSERT_EQ(prlimit(run->pid(), RLIMIT_NOFILE, &found, nullptr), 0);
  EXPECT_TRUE(prompt_shown(*run, from)) << ScreenModel(run->output()).text();
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

// A run that starts on a terminal smaller than 80 x 24 (resized while
// locked, then the run killed, as after the alarm) waits on a blank screen
// that asks for the size, then shows the lock.
TEST_F(UntilMatchTest, ATerminalTooSmallWaitsForItsSize) {
  auto run = start_locked();
  const pid_t first = lock_of(*run);
  run->resize(22, 70);
  ASSERT_TRUE(signal_process(first, SIGKILL));
  ASSERT_TRUE(eventually([&] { return !running(first); }));
  const size_t from = run->output().size();
  ASSERT_TRUE(eventually([&] { return run->output().find(kSizeRequest, from) != std::string::npos; }))
      << run->output().substr(from);
  EXPECT_FALSE(run->exit_within(500).has_value()) << "the supervisor ended";
  EXPECT_FALSE(prompt_shown(*run, from, 0)) << "the lock was drawn on a terminal it does not fit";
  expect_held(*run, from);
  run->resize(25, 80);
  EXPECT_TRUE(prompt_shown(*run, from)) << ScreenModel(run->output()).text();
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

// Between two runs the terminal stays held, whatever ended the first: what
// is typed then is never echoed, and the fresh run takes it as typed ahead.
// Ctrl+C, Ctrl+\ and Ctrl+Z are keys there like any other, which the prompt
// ignores.
TEST_F(UntilMatchTest, TheTerminalStaysHeldBetweenRunsAndKeepsWhatIsTyped) {
  for (const int signal : {SIGKILL, SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signal));
    auto run = start_locked();
    const pid_t first = lock_of(*run);
    const size_t from = run->output().size();
    ASSERT_TRUE(signal_process(first, signal));
    ASSERT_TRUE(eventually([&] { return !running(first); }));
    expect_held(*run, from);
    run->type(std::string("\x03\x1c\x1a") + std::string(kPassword).substr(0, 3));
    const pid_t fresh = lock_of(*run);
    ASSERT_GT(fresh, 0);
    ASSERT_NE(fresh, first);
    EXPECT_TRUE(entry_shows(*run, 3)) << "the keys typed between the runs are lost\n"
                                      << ScreenModel(run->output()).text();
    EXPECT_EQ(run->output().find("QZ", from), std::string::npos) << "the keys typed between the runs were echoed";
    enter(*run, std::string(kPassword).substr(3));
    EXPECT_EQ(run->exit_within(20000), kExitSuccess);
    expect_terminal_given_back(*run);
  }
}

// Told to end, the supervisor ends the run and says it was ended: whatever
// started it must not take that for the password. The terminal is given
// back as it was found, also when the run had died and left it to the
// supervisor (the signal comes in the pause).
TEST_F(UntilMatchTest, EndingTheSupervisorGivesTheTerminalBackAndIsNoSuccess) {
  const struct {
    int signal;
    bool run_killed_first;
  } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGUSR1, false}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.run_killed_first ? " after a run was killed" : ""));
    auto run = start_locked();
    const pid_t lock = lock_of(*run);
    run->type("QZ");
    ASSERT_TRUE(entry_shows(*run, 2));
    if (c.run_killed_first) {
      ASSERT_TRUE(signal_process(lock, SIGKILL));
      ASSERT_TRUE(eventually([&] { return children_of(run->pid()).empty(); }));
    }
    ASSERT_TRUE(signal_process(run->pid(), c.signal));
    EXPECT_EQ(run->exit_within(20000), kExitSignalBase + c.signal);
    EXPECT_FALSE(running(lock)) << "the run goes on without its supervisor";
    expect_terminal_given_back(*run);
  }
}

// The terminal closed (a window shut): nothing is left to guard or give
// back, and the supervisor ends as a hang-up ends a lock, its run with it.
TEST_F(UntilMatchTest, TheTerminalClosedEndsTheSupervisorAsAHangUp) {
  auto run = start_locked();
  const pid_t lock = lock_of(*run);
  run->hang_up();
  EXPECT_EQ(run->exit_within(20000), kExitSignalBase + SIGHUP);
  EXPECT_TRUE(eventually([&] { return !running(lock); })) << "the run outlived its terminal";
}

// Killed outright, the supervisor cannot pass anything on; the run sees it
// gone and gives the terminal back instead of locking it for no one.
TEST_F(UntilMatchTest, ASupervisorKilledOutrightTakesTheRunWithIt) {
  auto run = start_locked();
  const pid_t lock = lock_of(*run);
  ASSERT_TRUE(signal_process(run->pid(), SIGKILL));
  EXPECT_EQ(run->exit_within(20000), kExitSignalBase + SIGKILL);
  EXPECT_TRUE(eventually([&] { return !running(lock); })) << "the run outlived its supervisor";
  EXPECT_TRUE(eventually([&] { return !ScreenModel(run->output()).alternate(); }));
  expect_terminal_given_back(*run);
}

}  // namespace
}  // namespace sentrik::host::testing
