// sentrik --account with the system's own PAM stack and pam_unix, on an
// account made for the test (root only): the packaged /etc/pam.d/sentrik in
// place in a mount namespace of the test's own, the program run with the
// account's real user id and root's effective one (pam_unix reads the shadow
// file itself), and wholly as the account (pam_unix asks its helper
// unix_chkpwd).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/process/refusal.h"
#include "host/tests/lock_session.h"
#include "host/tests/private_system.h"
#include "host/tests/throwaway_account.h"
#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::host {
namespace {

using testing::LockSession;
using testing::LogMessage;
using testing::PrivateSystem;
using testing::ThrowawayAccount;
using As = ThrowawayAccount::As;

// It starts with blanks and holds a comma, so it is typed in quotes.
constexpr const char* kPassword = "  Right, pw 7";
constexpr const char* kTyped = "\"  Right, pw 7\"";
constexpr const char* kWrong = "Wrong, pw 7";

const char* name_of(As as) { return as == As::kTheAccount ? "as the account" : "as root for the account"; }

class AccountUnixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Result<PrivateSystem*> system = PrivateSystem::get();
    if (!system) {
      GTEST_SKIP() << "skipped: the real pam_unix needs root, to make a throwaway account (" << system.why()
                   << "); run the tests as root (CI does)";
    }
    system_ = *system;
    Result<std::unique_ptr<ThrowawayAccount>> account = ThrowawayAccount::make(kPassword);
    ASSERT_TRUE(account) << account.why();
    account_ = std::move(*account);
    // The account runs a copy of the program, from a folder it may enter
    // (the build's may be under root's home), and writes its recording here.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    std::filesystem::copy_file(SENTRIK_PROGRAM, program_);
    ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    system_->take_log();
  }
  void TearDown() override {
    account_.reset();  // userdel, whatever the test did
    std::filesystem::remove_all(dir_);
  }

  LockSession lock(As as) {
    std::filesystem::remove(recording_);
    return LockSession(account_->run_as(as, {program_, "--account", "--config", dir_ + "/none.conf"}), {},
                       recording_);
  }

  PrivateSystem* system_ = nullptr;
  std::unique_ptr<ThrowawayAccount> account_;
  std::string dir_ = terminal::testing::make_temp_dir("sentrik-unix");
  std::string program_ = dir_ + "/sentrik";
  std::string recording_ = dir_ + "/rec.wav";
};

TEST_F(AccountUnixTest, RightAndWrongPasswordsAsRootAndAsTheAccount) {
  for (As as : {As::kRootForTheAccount, As::kTheAccount}) {
    SCOPED_TRACE(name_of(as));
    {
      LockSession session = lock(as);
      session.enter(kTyped);
      ASSERT_EQ(session.end(), kExitSuccess) << session.output();
      EXPECT_EQ(session.tones().size(), 1u);
      EXPECT_EQ(session.output().find("wrong password"), std::string::npos) << session.output();
    }
    {
      // The right one typed while the wrong one is being checked is kept.
      LockSession session = lock(as);
      session.type_at_once(std::string(kWrong) + "\r" + kTyped + "\r");
      ASSERT_EQ(session.end(), kExitSuccess) << session.output();
      EXPECT_NEAR(double(session.tone_samples()), 2.0 * testing::kBeepSamples, 2.0);
      EXPECT_NE(session.output().find("sentrik: 1 wrong password while locked, at "), std::string::npos)
          << session.output();
    }
    {
      // Without its quotes the comma ends it, and the blanks go: wrong.
      LockSession session = lock(as);
      session.enter("  Right, pw 7");
      session.enter(kTyped);
      ASSERT_EQ(session.end(), kExitSuccess) << session.output();
      EXPECT_EQ(session.tones().size(), 2u);
    }
  }
  // pam_unix's own messages came too, and hold nothing of what was typed.
  bool pam_unix_spoke = false;
  for (const LogMessage& message : system_->take_log()) {
    pam_unix_spoke = pam_unix_spoke || message.text.find("pam_unix(sentrik:auth)") != std::string::npos;
    for (const char* typed : {kPassword, kWrong, "Right", "pw 7"}) {
      EXPECT_EQ(message.raw.find(typed), std::string::npos) << message.raw;
    }
  }
  EXPECT_TRUE(pam_unix_spoke) << "no message of pam_unix reached the log";
}

TEST_F(AccountUnixTest, APasswordThatMustBeChangedUnlocksAndSaysSoAfterwards) {
  ASSERT_TRUE(account_->change({"chage", "--lastday", "0"}));
  LockSession session = lock(As::kTheAccount);
  session.enter(kTyped);
  ASSERT_EQ(session.end(), kExitSuccess) << session.output();
  const std::string output = session.output();
  const size_t said = output.find("sentrik: the account password was right, but it must be changed (");
  ASSERT_NE(said, std::string::npos) << output;
  EXPECT_NE(output.find("change it with: passwd", said), std::string::npos) << output;
  EXPECT_GT(said, output.rfind("\x1b[?1049l")) << "said before the terminal was given back";
}

TEST_F(AccountUnixTest, AnExpiredAccountLocksAndItsRightPasswordOpensNothing) {
  // Only the account step says so, and the trial at start asks none: the
  // lock starts, the right password counts as a wrong one, and the log says why.
  ASSERT_TRUE(account_->change({"usermod", "--expiredate", "1"}));
  LockSession session = lock(As::kTheAccount);
  session.enter(kTyped);
  session.send_signal(SIGTERM);
  ASSERT_EQ(session.end(), kExitSignalBase + SIGTERM) << session.output();
  std::string said;
  for (const LogMessage& message : system_->take_log()) {
    if (message.ident == "sentrik" && message.text.find(": attempt 1: ") != std::string::npos) said = message.text;
  }
  EXPECT_NE(said.find(": attempt 1: not unlocked: the password was right, but PAM refuses the account: "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Your account has expired"), std::string::npos) << said;
}

// Wholly as the account, the shadow file cannot be read, and pam_unix
// answers for a locked or empty password as for a wrong one: such a lock
// would start, and nothing could open it. passwd -S tells of the account's
// own password all the same, so it is refused before the terminal is taken;
// and --until-match, with no settings file, finds no account password to
// stand in, says so before it starts and names --set-password.
TEST_F(AccountUnixTest, WithoutTheShadowFileALockedOrEmptyPasswordIsRefusedToo) {
  const struct {
    const char* what;
    std::vector<std::string> change;
    const char* said;
  } kinds[] = {
      {"locked", {"usermod", "--lock"}, "is locked (passwd -S says L)"},
      {"never set, as an account for keys only", {"usermod", "--password", "*"}, "is locked (passwd -S says L)"},
      {"empty", {"passwd", "--delete"}, "has no password (passwd -S says NP)"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    ASSERT_TRUE(account_->change(kind.change));
    {
      testing::ProgramRun run(
          account_->run_as(As::kTheAccount, {program_, "--account", "--config", dir_ + "/none.conf"}), {});
      ASSERT_EQ(run.exit_within(10000), kExitRefused) << run.output();
      EXPECT_NE(run.output().find(kind.said), std::string::npos) << run.output();
      EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << "the terminal was taken: " << run.output();
    }
    testing::ProgramRun run(
        account_->run_as(As::kTheAccount, {program_, "--until-match", "--config", dir_ + "/none.conf"}), {});
    std::string output;
    for (int waited_ms = 0; waited_ms < 10000 && output.find("press a key to go on") == std::string::npos;
         waited_ms += 20) {
      usleep(20'000);
      output = run.output();
    }
    EXPECT_NE(output.find("--set-password; nor can the account password stand in: "), std::string::npos) << output;
    EXPECT_NE(output.find(kind.said), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "a lock was shown: " << output;
    run.type("x");
    EXPECT_EQ(run.exit_within(10000), kExitRefused) << output;
  }
}

// Where the shadow file can be read (root's effective id), a password there
// that nothing could match is a refusal before the terminal is taken, that
// says how to set one; --until-match finds no account password to stand in
// with it either.
TEST_F(AccountUnixTest, WithTheShadowFileALockedOrEmptyPasswordIsRefused) {
  const struct {
    const char* what;
    std::vector<std::string> change;
    const char* said;
  } kinds[] = {
      {"locked", {"usermod", "--lock"}, "is locked (its shadow entry starts with '!')"},
      {"never set", {"usermod", "--password", "*"}, "is locked (its shadow entry starts with '*')"},
      {"empty", {"passwd", "--delete"}, "has no password (its shadow entry is empty)"},
  };
  const std::string set_one = "; set one with: passwd " + account_->name();
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    ASSERT_TRUE(account_->change(kind.change));
    testing::ProgramRun run(
        account_->run_as(As::kRootForTheAccount, {program_, "--account", "--config", dir_ + "/none.conf"}), {});
    ASSERT_EQ(run.exit_within(10000), kExitRefused) << run.output();
    const std::string output = run.output();
    EXPECT_NE(output.find(kind.said), std::string::npos) << output;
    EXPECT_NE(output.find(set_one), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "the terminal was taken: " << output;
  }
  testing::ProgramRun run(
      account_->run_as(As::kRootForTheAccount, {program_, "--until-match", "--config", dir_ + "/none.conf"}), {});
  std::string output;
  for (int waited_ms = 0; waited_ms < 10000 && output.find("press a key to go on") == std::string::npos;
       waited_ms += 20) {
    usleep(20'000);
    output = run.output();
  }
  EXPECT_NE(output.find("; nor can the account password stand in: the account " + account_->name() +
                        " has no password (its shadow entry is empty)"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find(set_one), std::string::npos) << output;
  run.type("x");
  EXPECT_EQ(run.exit_within(10000), kExitRefused) << output;
}

}  // namespace
}  // namespace sentrik::host
