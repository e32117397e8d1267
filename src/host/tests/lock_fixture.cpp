/*
 * Helpers for tests that run the lock on a pseudo-terminal and watch it from outside. The fixture
 * makes a temporary folder and runs the program twice to store a password and an owner there, so
 * later runs through the same settings path meet known values. Checks on a live run poll through
 * eventually(), replaying the bytes written so far into a new ScreenModel at each look. Process
 * checks read /proc afresh on each call, so an answer may be stale once it is returned.
 */
#include "host/tests/lock_fixture.h"

#include <dirent.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::host::testing {

namespace {

// The line settings of a terminal nobody has changed.
termios fresh_modes() {
  // When no pair can be opened the result stays all zeros, not a terminal's real settings.
  int master = -1, terminal = -1;
  termios modes{};
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(terminal, &modes);
    close(terminal);
    close(master);
  }
  return modes;
}

}  // namespace

void LockFixture::SetUp() {
  folder_ = terminal::testing::make_temp_dir("sentrik-lock-test");
  ASSERT_FALSE(folder_.empty());
  config_ = folder_ + "/sentrik.conf";
  ASSERT_EQ(run_with_input({"--set-password"}, std::string(kPassword) + "\n"), 0);
  ASSERT_EQ(run_with_input({"--set-owner", kOwner}, ""), 0);
}

void LockFixture::TearDown() {
  std::error_code error;
  // The error_code form does not throw, and a folder already gone is no error. googletest calls
  // this even after a failed SetUp, when folder_ may be empty.
  std::filesystem::remove_all(folder_, error);
  EXPECT_FALSE(error) << "cannot remove " << folder_ << ": " << error.message();
}

std::unique_ptr<ProgramRun> LockFixture::start(const std::vector<std::string>& args,
                                               const std::vector<std::string>& environment) {
  std::vector<std::string> command{program_, "--config", config_};
  command.insert(command.end(), args.begin(), args.end());
  return std::make_unique<ProgramRun>(command, environment);
}

int LockFixture::run_with_input(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> command{program_, "--config", config_};
  command.insert(command.end(), args.begin(), args.end());
  // Qualified because the bare name would find this member and its two-argument form again.
  return testing::run_with_input(command, input);
}

bool eventually(const std::function<bool()>& condition, int timeout_ms) {
  // The condition is tested before the limit, so a timeout of 0 still looks once and 10 looks
  // three times, at 0, 5 and 10. Only the sleeps are counted: a slow condition stretches the real
  // wait.
  for (int waited = 0; !condition(); waited += 5) {
    if (waited >= timeout_ms) return false;
    usleep(5000);
  }
  return true;
}

std::vector<pid_t> processes() {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    // Names that are not numbers, such as "self", give 0 and are dropped.
    const pid_t pid = std::atoi(entry->d_name);
    if (pid > 0) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const pid_t pid : processes()) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A process can end between the listing and this read; it is then passed over.
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...: the name may hold blanks and parentheses.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) children.push_back(pid);
  }
  return children;
}

char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  // pid (name) state ...: the name may hold blanks and parentheses.
  const size_t state = line.rfind(')') + 2;
  // For "42 (a) b) S 7" the last parenthesis is at 8, so the letter is read at 10.
  return state < line.size() ? line[state] : '?';
}

bool running(pid_t pid) {
  // A stopped process (T) still counts as running.
  const char state = state_of(pid);
  return state != '?' && state != 'Z' && state != 'X';
}

::testing::AssertionResult signal_process(pid_t pid, int signal) {
  if (pid <= 0) return ::testing::AssertionFailure() << "no process to signal (pid " << pid << ")";
  if (kill(pid, signal) != 0) return ::testing::AssertionFailure() << "kill " << pid << ": " << strerror(errno);
  return ::testing::AssertionSuccess();
}

bool prompt_shown(ProgramRun& run, size_t from, int timeout_ms) {
  return eventually(
      [&] {
        const std::string bytes = run.output();
        // The size test comes first because substr throws when `from` lies past the end.
        return bytes.size() > from && ScreenModel(std::string_view(bytes).substr(from)).shows_prompt(kOwner);
      },
      timeout_ms);
}

bool entry_shows(ProgramRun& run, size_t typed) {
  // The entry starts at column 2: seven characters typed put the cursor at column 9.
  return eventually([&] { return ScreenModel(run.output()).cursor_column() == 2 + static_cast<int>(typed); });
}

// A failed ASSERT here leaves only this function, so a caller that must stop has to check for the
// fatal failure itself.
void five_wrong_to_alarm(ProgramRun& run) {
  for (int attempt = 1; attempt <= 5; ++attempt) {
    const std::string wrong = kWrong + std::to_string(attempt);
    run.type(wrong);
    ASSERT_TRUE(entry_shows(run, wrong.size())) << "attempt " << attempt;
    run.type("\r");
    // The fifth attempt brings the alarm instead of a prompt.
    if (attempt < 5) {
      ASSERT_TRUE(prompt_shown(run)) << "attempt " << attempt;
    }
  }
  ASSERT_TRUE(eventually([&] { return ScreenModel(run.output()).row(0).rfind("INTRUDER!", 0) == 0; }))
      << ScreenModel(run.output()).text();
}

void expect_terminal_given_back(ProgramRun& run) {
  // One copy serves both the model and the raw search, where adding 1 turns npos into 0: a run
  // that sent neither sequence compares 0 with 0 and passes.
  const std::string bytes = run.output();
  const ScreenModel shown(bytes);
  EXPECT_FALSE(shown.alternate()) << "the alternate screen is still on:\n" << shown.text();
  // By the last word sent, not by the model: libvterm, unlike xterm, keeps
  // the cursor's visibility with the position saved on entering the
  // alternate screen, and gives back on leaving it what a run killed
  // earlier had set.
  EXPECT_GE(bytes.rfind("\x1b[?25h") + 1, bytes.rfind("\x1b[?25l") + 1) << "the cursor is left hidden";
  const std::optional<termios> now = run.modes();
  ASSERT_TRUE(now.has_value()) << "the terminal's modes cannot be read";
  const termios fresh = fresh_modes();
  EXPECT_EQ(now->c_iflag, fresh.c_iflag) << "input modes";
  EXPECT_EQ(now->c_oflag, fresh.c_oflag) << "output modes";
  EXPECT_EQ(now->c_lflag, fresh.c_lflag) << "local modes (echo, canonical lines, signals)";
  EXPECT_EQ(now->c_cc[VMIN], fresh.c_cc[VMIN]);
}

void enter(ProgramRun& run, const std::string& keys) {
  // Nothing waits for the keys to show before Enter follows.
  run.type(keys);
  run.type("\r");
}

}  // namespace sentrik::host::testing
