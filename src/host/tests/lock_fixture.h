// The program locking a pseudo-terminal with settings of its own: a
// settings file with a known password in a folder of the test's, the runs
// started on it, and what the tests look at while they run.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/tests/program_run.h"
#include "host/tests/screen_model.h"

namespace sentrik::host::testing {

// Characters that no text of the lock holds, so that any of them seen was typed.
constexpr const char* kPassword = "QZ%&~^QZ";
constexpr const char* kWrong = "ZQ&%^~";
constexpr const char* kOwner = "Test Owner";

class LockFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // sentrik --config FILE ARGS..., with `environment` (see ProgramRun).
  std::unique_ptr<ProgramRun> start(const std::vector<std::string>& args,
                                    const std::vector<std::string>& environment = {});
  // Runs sentrik with `args` and the settings file, standard input from `input`.
  int run_with_input(const std::vector<std::string>& args, const std::string& input);

  std::string folder_;
  std::string config_;
  const std::string program_ = SENTRIK_PROGRAM;
};

// Whether `condition` came true within `timeout_ms`, checked every few ms.
bool eventually(const std::function<bool()>& condition, int timeout_ms = 20000);

// The processes on the machine now, from /proc.
std::vector<pid_t> processes();
// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);
// The state letter of `pid` in /proc (R, S, T, Z...); '?' when there is none.
char state_of(pid_t pid);
// Whether `pid` runs (a zombie has ended).
bool running(pid_t pid);
// Sends `signal` to the one process `pid`; a pid that names a group or
// every process (0 or below: one that was not found) fails instead.
::testing::AssertionResult signal_process(pid_t pid, int signal);

// Waits for the prompt of a fresh notice screen in what `run` wrote since
// byte `from`.
bool prompt_shown(ProgramRun& run, size_t from = 0, int timeout_ms = 20000);

// Waits until `typed` characters stand hidden in the entry: the cursor moves
// with each one. False when it did not.
bool entry_shows(ProgramRun& run, size_t typed);
// Five wrong passwords, each seen in the entry and answered with a fresh
// notice, then the alarm's first screen.
void five_wrong_to_alarm(ProgramRun& run);

// The terminal given back: the normal screen with the cursor shown, and the
// line settings those of a fresh terminal (the lock's raw mode gone).
void expect_terminal_given_back(ProgramRun& run);

// Types `keys` and Enter.
void enter(ProgramRun& run, const std::string& keys);

}  // namespace sentrik::host::testing
