// Ways out of the lock tried through a pseudo-terminal, each a row: a
// continue with no stop before it, a storm of resizes, floods of bytes, keys
// during the beep and the alarm, a terminal taken away or unusable. Each row
// either leaves the lock holding (and then only the password opens it) or
// ends it with a status that is not 0 and the terminal given back. The keys
// and signals that end or stop other programs are tried in a real terminal
// (e2e/keys.sh, e2e/signals.sh; see README.md).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

#include "host/process/refusal.h"
#include "host/tests/lock_fixture.h"

namespace sentrik::host::testing {
namespace {

// Long enough that an Esc is a key of its own, not the start of a sequence.
constexpr useconds_t kPastEscapeDelay = 200'000;
constexpr int kHolds = -1;

void cursor_moves_to(ProgramRun& run, int column) {
  EXPECT_TRUE(entry_shows(run, static_cast<size_t>(column - 2))) << "the cursor is not at column " << column;
}

struct Row {
  const char* what;
  std::function<void(ProgramRun&)> act;
  int status;  // kHolds, or the status it ends with
  std::vector<std::string> environment = {};
};

const Row kRows[] = {
    {"SIGCONT alone", [](ProgramRun& run) { run.send_signal(SIGCONT); }, kHolds},
    // Each size reaches the program as it is set, where a terminal emulator
    // may pass on only the last of a burst (e2e/lock.sh has the sizes as a
    // terminal shows them).
    {"a storm of resizes, below 80 x 24 and back",
     [](ProgramRun& run) {
       const int sizes[][2] = {{20, 60}, {25, 80}, {10, 30}, {40, 120}, {23, 79}, {1, 1}, {24, 80}};
       for (int round = 0; round < 30; ++round) {
         for (const auto& size : sizes) run.resize(size[0], size[1]);
       }
       // After the storm the lock still follows the size: too small, it
       // asks for more; what is typed meanwhile waits.
       const size_t from = run.output().size();
       run.resize(22, 70);
       EXPECT_TRUE(eventually([&] {
         return run.output().find("Locked. Make this terminal at least 80 x 24 to see the lock.", from) !=
                std::string::npos;
       }));
       run.type("ab");
       run.resize(25, 80);
       cursor_moves_to(run, 4);
     },
     kHolds},
    {"1 MB pasted in one burst",
     [](ProgramRun& run) {
       std::string paste;
       while (paste.size() < 1024 * 1024) paste += "All work and no play; ";
       run.type(paste);
     },
     kHolds},
    {"UTF-8 characters of two, three and four bytes, then Enter",
     [](ProgramRun& run) { run.type("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc2\xa0\r"); }, kHolds},
    {"keys typed during the beep",
     [](ProgramRun& run) {
       run.type(kWrong);
       cursor_moves_to(run, 2 + static_cast<int>(std::string(kWrong).size()));
       run.type("\r");
       run.type("\x03qwerty\x1a\r");
     },
     kHolds},
    {"the password typed during the alarm",
     [](ProgramRun& run) {
       five_wrong_to_alarm(run);
       run.type(std::string(kPassword) + "\r\x1b" + kPassword + "\r");
     },
     kExitAlarm},
};

class EscapeTest : public LockFixture {};

TEST_F(EscapeTest, TheLockHoldsOrEndsWithoutOpening) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    auto run = start({"--sound", "off"}, row.environment);
    ASSERT_TRUE(prompt_shown(*run)) << ScreenModel(run->output()).text();
    row.act(*run);
    if (row.status != kHolds) {
      // The alarm's 12.6 s, on a busy machine.
      EXPECT_EQ(run->exit_within(60000), row.status) << ScreenModel(run->output()).text();
      expect_terminal_given_back(*run);
      continue;
    }
    EXPECT_FALSE(run->exit_within(300).has_value()) << "the lock ended";
    // Still locked: Esc empties the line, and the password alone opens it.
    run->type("\x1b");
    usleep(kPastEscapeDelay);
    EXPECT_TRUE(prompt_shown(*run, 0, 60000)) << ScreenModel(run->output()).text();
    enter(*run, kPassword);
    EXPECT_EQ(run->exit_within(20000), kExitSuccess) << ScreenModel(run->output()).text();
    expect_terminal_given_back(*run);
  }
}

// The terminal taken away: nothing is left to give back, and the lock ends
// at once (within seconds, on a busy machine) instead of spinning on a dead
// terminal.
// A terminal in newline mode sends CR LF for Enter, and over a slow line the
// two come in two reads: still one Enter, so that four wrong passwords stay
// four (not eight, which would have run the alarm) and the right one opens.
TEST_F(EscapeTest, CrAndLfOfOneEnterInTwoReadsAreOneEnter) {
  auto run = start({"--sound", "off"});
  ASSERT_TRUE(prompt_shown(*run)) << ScreenModel(run->output()).text();
  const auto enter_in_two_reads = [&](const std::string& keys) {
    run->type(keys);
    ASSERT_TRUE(entry_shows(*run, keys.size()));
    run->type("\r");
    usleep(kPastEscapeDelay);
    run->type("\n");
  };
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    enter_in_two_reads(kWrong);
    ASSERT_TRUE(entry_shows(*run, 0)) << "no fresh prompt after the wrong password";
  }
  usleep(kPastEscapeDelay);  // an alarm would have begun by now
  EXPECT_NE(ScreenModel(run->output()).row(0).rfind("INTRUDER!", 0), 0u) << "the alarm ran";
  enter_in_two_reads(kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess) << ScreenModel(run->output()).text();
  EXPECT_NE(run->output().find("sentrik: 4 wrong passwords while locked"), std::string::npos) << run->output();
}

TEST_F(EscapeTest, TheTerminalClosedEndsTheLockAsAHangUp) {
  auto run = start({"--sound", "off"});
  ASSERT_TRUE(prompt_shown(*run));
  run->type("QZ");
  cursor_moves_to(*run, 4);
  run->hang_up();
  EXPECT_EQ(run->exit_within(5000), kExitSignalBase + SIGHUP);
}

// A terminal the lock cannot use is refused before anything is drawn.
TEST_F(EscapeTest, AnUnusableTerminalIsRefusedUntouched) {
  const struct {
    const char* what;
    std::vector<std::string> environment;
    bool input_from_null;
    const char* message;
  } cases[] = {
      {"standard input not a terminal", {}, true, "standard input is not a terminal"},
      {"TERM unset", {"TERM"}, false, "TERM is not set"},
      {"TERM empty", {"TERM="}, false, "TERM is not set"},
      {"TERM=dumb", {"TERM=dumb"}, false, "the terminal type TERM=dumb cannot place the cursor"},
      {"TERM unknown", {"TERM=no-such-terminal"}, false,
       "the terminal type TERM=no-such-terminal is not known here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ProgramRun> run;
    if (c.input_from_null) {
      const std::string command = "exec '" + program_ + "' --config '" + config_ + "' </dev/null";
      run = std::make_unique<ProgramRun>(std::vector<std::string>{"/bin/sh", "-c", command}, c.environment);
    } else {
      run = start({"--sound", "off"}, c.environment);
    }
    EXPECT_EQ(run->exit_within(20000), kExitRefused);
    const std::string said = run->output();
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << "the terminal was drawn on";
    expect_terminal_given_back(*run);
  }
}

}  // namespace
}  // namespace sentrik::host::testing
