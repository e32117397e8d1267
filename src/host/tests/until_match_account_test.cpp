// sentrik --until-match with pam_wrapper's pam_matrix in place of the
// system's PAM stack: where the lock's own settings cannot be used the
// account's password stands in; where no password can be checked the
// refusal stays on the terminal until a key says it was read; and the
// account's trial is made once for the supervisor, never again for a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "host/process/refusal.h"
#include "host/process/who_and_where.h"
#include "host/process/tests/file_text.h"
#include "host/tests/lock_fixture.h"
#include "host/tests/pam_services.h"

namespace sentrik::host::testing {
namespace {

constexpr const char* kAccountPassword = "Account one";
constexpr const char* kNotLocked = "sentrik: this terminal is not locked; press a key to go on";

class UntilMatchAccountTest : public LockFixture {
 protected:
  void SetUp() override {
    LockFixture::SetUp();
    pam_.emplace(folder_ + "/pam");
    good_settings_ = file_text(config_);
  }
  std::unique_ptr<ProgramRun> start_with_pam(std::vector<std::string> args) {
    args.insert(args.end(), {"--until-match", "--sound", "off"});
    PamWrapperStart one_at_a_time;
    auto run = start(args, pam_->environment());
    // Until PAM has started: the notice, or the refusal.
    eventually([&] { return run->output().find("(P)") != std::string::npos || run->exit_within(0) ||
                            run->output().find(kNotLocked) != std::string::npos; });
    return run;
  }
  void matrix_of_the_account() { pam_->matrix({user_ + ":" + kAccountPassword + ":sentrik"}); }
  // The settings as the fixture made them, then `spoil` done to them.
  void settings_spoiled(const std::function<void()>& spoil) {
    unlink(config_.c_str());  // a FIFO there would hold the write
    std::ofstream(config_, std::ios::trunc) << good_settings_;
    ASSERT_EQ(chmod(config_.c_str(), 0600), 0);
    spoil();
  }

  struct Spoiled {
    const char* what;
    std::function<void(const std::string&)> spoil;
    const char* reason;  // in what is said
  };
  static std::vector<Spoiled> spoiled_settings() {
    return {
        {"no settings file", [](const std::string& file) { unlink(file.c_str()); }, "there is no settings file"},
        {"settings others can write", [](const std::string& file) { chmod(file.c_str(), 0666); },
         "fix it with: chmod 600"},
        {"a hash that cannot be checked",
         [](const std::string& file) { std::ofstream(file, std::ios::trunc) << "password = $argon2id$v=19$x\n"; },
         "cannot be checked"},
        // Opened plainly, it held the supervisor before its signals were
        // caught, the terminal as it was: refused at once instead.
        {"a FIFO as the settings file",
         [](const std::string& file) {
           unlink(file.c_str());
           mkfifo(file.c_str(), 0600);
         },
         "is a FIFO (named pipe), not a regular file"},
    };
  }

  // `entry` typed, seen in the entry, and answered with a fresh notice that
  // greets `owner`.
  static void enter_wrong(ProgramRun& run, const std::string& entry, const std::string& owner) {
    run.type(entry);
    ASSERT_TRUE(entry_shows(run, entry.size()));
    run.type("\r");
    ASSERT_TRUE(eventually([&] { return ScreenModel(run.output()).shows_prompt(owner); }))
        << ScreenModel(run.output()).text();
  }

  std::optional<PamServices> pam_;
  std::string good_settings_;
  const std::string user_ = real_user_name();
};

// The same notice (greeting the login name: the file's label is not
// trusted either); the lock password does not open it, the account's does,
// and the line after unlocking says why.
TEST_F(UntilMatchAccountTest, TheAccountPasswordStandsInWhereTheSettingsCannotBeUsed) {
  matrix_of_the_account();
  for (const Spoiled& s : spoiled_settings()) {
    SCOPED_TRACE(s.what);
    settings_spoiled([&] { s.spoil(config_); });
    auto run = start_with_pam({});
    ASSERT_TRUE(eventually([&] { return ScreenModel(run->output()).shows_prompt(user_); }))
        << ScreenModel(run->output()).text();
    enter_wrong(*run, kPassword, user_);
    enter(*run, kAccountPassword);
    EXPECT_EQ(run->exit_within(20000), kExitSuccess) << ScreenModel(run->output()).text();
    const std::string said = run->output();
    const size_t note = said.find("sentrik: the account password opened the lock in place of the lock password: ");
    EXPECT_NE(note, std::string::npos) << said;
    EXPECT_NE(said.find(s.reason, note), std::string::npos) << said;
    expect_terminal_given_back(*run);
  }
}

// PAM cannot check the account either ("other" denies without asking): the
// message stays, on the terminal as it was, until a key is pressed; no
// first password is asked for, nothing is drawn, no settings file is made.
TEST_F(UntilMatchAccountTest, ARefusalThatLeavesTheTerminalOpenStaysUntilAKey) {
  pam_->sentrik_service("");
  for (const Spoiled& s : spoiled_settings()) {
    SCOPED_TRACE(s.what);
    settings_spoiled([&] { s.spoil(config_); });
    const bool had_file = access(config_.c_str(), F_OK) == 0;
    auto run = start_with_pam({});
    ASSERT_TRUE(eventually([&] { return run->output().find(kNotLocked) != std::string::npos; })) << run->output();
    EXPECT_FALSE(run->exit_within(1000).has_value()) << "the message went with the program";
    run->type("x");
    EXPECT_EQ(run->exit_within(5000), kExitRefused);
    const std::string said = run->output();
    EXPECT_NE(said.find(s.reason), std::string::npos) << said;
    EXPECT_NE(said.find("nor can the account password stand in: the account password cannot be checked here"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("New lock password"), std::string::npos) << "a first password was asked for";
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << "the terminal was drawn on";
    EXPECT_EQ(access(config_.c_str(), F_OK) == 0, had_file) << "a settings file was made";
    expect_terminal_given_back(*run);
  }
}

// Each trial is an authentication that fails, which a stack may count
// against the account (pam_faillock): one for the supervisor, none for its
// runs, whatever ends them. An authentication is counted by pam_exec.
TEST_F(UntilMatchAccountTest, TheAccountsTrialIsMadeOncePerSupervisor) {
  const std::string counted = folder_ + "/authentications";
  const std::string script = folder_ + "/count.sh";
  std::ofstream(script) << "#!/bin/sh\necho x >> '" << counted << "'\n";
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  matrix_of_the_account();  // its passdb; the service is this test's own
  const std::string matrix = pam_->matrix_module();
  pam_->sentrik_service("auth optional " SENTRIK_PAM_EXEC_MODULE " " + script + "\nauth required " + matrix +
                        "\naccount required " + matrix + "\n");
  const auto authentications = [&] {
    const std::string text = file_text(counted);
    return std::count(text.begin(), text.end(), '\n');
  };

  auto run = start_with_pam({"--account"});
  ASSERT_TRUE(prompt_shown(*run)) << run->output();
  EXPECT_EQ(authentications(), 1) << "the trial";
  for (int kill_number = 1; kill_number <= 3; ++kill_number) {
    SCOPED_TRACE(kill_number);
    const std::vector<pid_t> lock = children_of(run->pid());
    ASSERT_EQ(lock.size(), 1u);
    const size_t from = run->output().size();
    ASSERT_TRUE(signal_process(lock[0], SIGKILL));
    ASSERT_TRUE(prompt_shown(*run, from)) << ScreenModel(run->output()).text();
  }
  EXPECT_EQ(authentications(), 1) << "a restart made a trial again";
  enter_wrong(*run, kWrong, kOwner);
  enter(*run, kAccountPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess) << run->output();
  EXPECT_EQ(authentications(), 3) << "the trial and the two entries";
}

}  // namespace
}  // namespace sentrik::host::testing
