// Faults in the middle of a lock run, made by a preloaded test library (see
// fault_injection.cpp): each ends the run with the fault status, never 0
// and never the refusal, and gives the terminal back. Faults at start are
// refusals, with nothing of the lock shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "host/process/refusal.h"
#include "host/tests/lock_fixture.h"

namespace sentrik::host::testing {
namespace {

class FaultTest : public LockFixture {
 protected:
  void SetUp() override {
    LockFixture::SetUp();
    armed_ = folder_ + "/armed";
  }
  // The fault armed from the start.
  std::unique_ptr<ProgramRun> start_armed(const std::vector<std::string>& fault,
                                         const std::vector<std::string>& args) {
    arm();
    std::vector<std::string> environment{"LD_PRELOAD=" SENTRIK_FAULT_LIBRARY,
                                         "SENTRIK_TEST_FAULT_ARMED=" + armed_};
    environment.insert(environment.end(), fault.begin(), fault.end());
    return start(args, environment);
  }
  std::unique_ptr<ProgramRun> start_with_fault(const std::vector<std::string>& fault,
                                              const std::vector<std::string>& args = {"--sound", "off"}) {
    std::vector<std::string> environment{"LD_PRELOAD=" SENTRIK_FAULT_LIBRARY,
                                         "SENTRIK_TEST_FAULT_ARMED=" + armed_};
    environment.insert(environment.end(), fault.begin(), fault.end());
    auto run = start(args, environment);
    EXPECT_TRUE(prompt_shown(*run)) << ScreenModel(run->output()).text();
    return run;
  }
  void arm() {
    const int file = open(armed_.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    close(file);
  }
  std::string armed_;
};

TEST_F(FaultTest, AFailedCallInTheMiddleOfARunEndsItWithTheFaultStatus) {
  const struct {
    const char* what;
    std::vector<std::string> fault;
    const char* typed;  // after the fault is armed
    int status;
    const char* message;
  } cases[] = {
      {"a write to the terminal fails", {"SENTRIK_TEST_FAULT=write"}, "QZ", kExitFault,
       "could not write to the terminal"},
      {"the disk is full", {"SENTRIK_TEST_FAULT=write", "SENTRIK_TEST_FAULT_ERRNO=28"}, "QZ", kExitFault,
       "could not write to the terminal"},
      {"a read from the terminal fails", {"SENTRIK_TEST_FAULT=read", "SENTRIK_TEST_FAULT_ERRNO=22"}, "QZ",
       kExitFault, "could not read the terminal"},
      // EIO is how the terminal says it has hung up: as SIGHUP would end it.
      {"a read says the terminal hung up", {"SENTRIK_TEST_FAULT=read"}, "QZ", kExitSignalBase + SIGHUP,
       nullptr},
      {"memory runs out as the password is checked", {"SENTRIK_TEST_FAULT=malloc"}, "QZ\r", kExitFault,
       "the password could not be checked: std::bad_alloc"},
      // The hash's own memory: tens of MiB, on the check's thread.
      {"memory runs out in the check's own thread",
       {"SENTRIK_TEST_FAULT=mmap", "SENTRIK_TEST_FAULT_MIN_BYTES=1048576"}, "QZ\r", kExitFault,
       "the password could not be checked: its hash could not be computed"},
      // Nothing more can be allocated, not even the fault's own message.
      {"memory stays exhausted", {"SENTRIK_TEST_FAULT=malloc", "SENTRIK_TEST_FAULT_COUNT=1000000000"},
       "QZ\r", kExitFault, "the lock stopped on a fault"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(armed_.c_str());
    auto run = start_with_fault(c.fault);
    arm();
    run->type(c.typed);
    EXPECT_EQ(run->exit_within(20000), c.status) << ScreenModel(run->output()).text();
    if (c.message != nullptr) {
      EXPECT_NE(run->output().find(c.message), std::string::npos) << run->output();
    } else {
      EXPECT_EQ(run->output().find("fault"), std::string::npos) << run->output();
    }
    expect_terminal_given_back(*run);
  }
}

// What the lock needs at start and does not find here: a libsodium that
// gives the wrong Argon2id hash would make a lock that never opens, and a
// sound asked for by name needs its library. Each is refused with its
// reason before anything is shown.
TEST_F(FaultTest, AtStartAWrongLibsodiumOrAMissingLibraryIsARefusal) {
  const struct {
    const char* what;
    std::vector<std::string> fault;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"libsodium computes wrongly", {"SENTRIK_TEST_FAULT=pwhash"}, {"--sound", "off"},
       "cannot be checked here: libsodium computes Argon2id wrongly"},
      {"no ALSA library for --sound alsa", {"SENTRIK_TEST_FAULT=dlopen", "SENTRIK_TEST_FAULT_NAME=libasound"},
       {"--sound", "alsa"},
       "sentrik: --sound alsa: ALSA's library libasound.so.2 cannot be loaded: "
       "/nonexistent/libasound.so.2: cannot open shared object file"},
      {"no PAM library for --account", {"SENTRIK_TEST_FAULT=dlopen", "SENTRIK_TEST_FAULT_NAME=libpam"},
       {"--account", "--sound", "off"},
       "the account password cannot be checked here (PAM service sentrik, /etc/pam.d/sentrik): "
       "PAM's library libpam.so.0 cannot be loaded: /nonexistent/libpam.so.0: cannot open shared object file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = start_armed(c.fault, c.args);
    EXPECT_EQ(run->exit_within(20000), kExitRefused) << run->output();
    EXPECT_NE(run->output().find(c.message), std::string::npos) << run->output();
    EXPECT_EQ(run->output().find('\x1b'), std::string::npos) << "the terminal was written to";
  }
}

// The libraries loaded only on use are not in a lock that does not use
// them: a lock with its own password and no sound maps neither PAM's (nor
// the modules it brings), nor ALSA's, nor systemd's.
TEST_F(FaultTest, ALockWithItsOwnPasswordMapsNoLibraryItDoesNotUse) {
  auto run = start({"--sound", "off"});
  ASSERT_TRUE(prompt_shown(*run)) << run->output();
  std::ifstream maps("/proc/" + std::to_string(run->pid()) + "/maps");
  std::string mapped;
  for (std::string line; std::getline(maps, line);) mapped += line + "\n";
  ASSERT_NE(mapped.find("libc.so.6"), std::string::npos) << "no maps read";
  for (const char* library : {"libpam.so", "pam_unix.so", "libasound.so", "libsystemd.so"}) {
    EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is mapped";
  }
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
}

// Chosen by itself, the sound passes over ALSA without its library, says
// so, and the lock runs with the terminal's bell.
TEST_F(FaultTest, WithoutALSAsLibraryTheChosenSoundIsTheBell) {
  auto run = start_armed({"SENTRIK_TEST_FAULT=dlopen", "SENTRIK_TEST_FAULT_NAME=libasound"},
                         {"--sound", "auto", "--verbose"});
  ASSERT_TRUE(prompt_shown(*run)) << run->output();
  EXPECT_NE(run->output().find("sentrik: ALSA unavailable: ALSA's library libasound.so.2 cannot be loaded"),
            std::string::npos) << run->output();
  enter(*run, kWrong);
  EXPECT_TRUE(eventually([&] { return run->output().find('\a') != std::string::npos; })) << "no bell";
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

// Under --until-match a run that ended on a fault is followed by a fresh one.
TEST_F(FaultTest, UnderUntilMatchAFaultIsFollowedByAFreshRun) {
  auto run = start_with_fault({"SENTRIK_TEST_FAULT=write"}, {"--until-match", "--sound", "off"});
  const std::vector<pid_t> first = children_of(run->pid());
  ASSERT_EQ(first.size(), 1u);
  arm();
  run->type("QZ");
  ASSERT_TRUE(eventually([&] { return !running(first[0]); }));
  ASSERT_EQ(unlink(armed_.c_str()), 0);  // runs forked before this fail at once, and again
  const size_t from = run->output().size();
  EXPECT_TRUE(prompt_shown(*run, from)) << ScreenModel(run->output()).text();
  EXPECT_NE(run->output().find("could not write to the terminal"), std::string::npos);
  EXPECT_FALSE(run->exit_within(0).has_value()) << "the parent ended";
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

// No process to be had for the next run (fork fails, twice): the
// supervisor holds the terminal itself, what is typed meanwhile unechoed and
// kept, until a run can start.
TEST_F(FaultTest, UnderUntilMatchNoProcessToBeHadKeepsTheTerminalHeld) {
  auto run = start_with_fault({"SENTRIK_TEST_FAULT=fork", "SENTRIK_TEST_FAULT_COUNT=2"},
                              {"--until-match", "--sound", "off"});
  const std::vector<pid_t> first = children_of(run->pid());
  ASSERT_EQ(first.size(), 1u);
  arm();
  const size_t from = run->output().size();
  ASSERT_TRUE(signal_process(first[0], SIGKILL));
  ASSERT_TRUE(eventually([&] { return run->output().find("could not start the lock", from) != std::string::npos; }));
  run->type("QZ");
  EXPECT_FALSE(run->exit_within(500).has_value()) << "the supervisor ended";
  const std::optional<termios> modes = run->modes();
  ASSERT_TRUE(modes.has_value());
  EXPECT_EQ(modes->c_lflag & (ECHO | ICANON | ISIG), 0u) << "the terminal is in the shell's modes";
  EXPECT_TRUE(ScreenModel(run->output()).alternate()) << "the shell's screen is shown";
  EXPECT_TRUE(entry_shows(*run, 2)) << "no run came back with the keys typed meanwhile";
  EXPECT_EQ(run->output().find("QZ", from), std::string::npos) << "what was typed was echoed";
  enter(*run, std::string(kPassword).substr(2));
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
  expect_terminal_given_back(*run);
}

}  // namespace
}  // namespace sentrik::host::testing
