// A plain sentrik with no settings file, started by a terminal multiplexer
// while its owner may be away (tmux's lock-command, GNU screen's lock
// program), never lets whoever is at the keyboard choose the password: it
// locks as --until-match does, with the account's password where PAM can
// check it, else with a refusal that stays until a key. pam_wrapper stands
// in for the system's PAM. The first run typed at a shell's prompt, which
// does ask, is e2e/settings.sh's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "host/process/who_and_where.h"
#include "host/tests/lock_fixture.h"
#include "host/tests/pam_services.h"

namespace sentrik::host::testing {
namespace {

constexpr const char* kAccountPassword = "Account one";
constexpr const char* kNotLocked = "sentrik: this terminal is not locked; press a key to go on";
constexpr const char* kFirstRunQuestion = "choose one now";
constexpr const char* kInner = "INNER-SHELL";

// What locks a client's terminal, and how it is told to.
struct Locker {
  const char* name;
  // The client's command, with the environment it needs, for a lock program
  // `lock` (a script).
  std::function<std::unique_ptr<ProgramRun>(const std::string& folder, const std::string& lock)> attach;
  std::function<void(const std::string& folder)> lock_now;
  std::function<void(const std::string& folder)> end;
};

std::string tmux_of(const std::string& folder) {
  return "tmux -f /dev/null -S '" + folder + "/tmux.socket'";
}

std::vector<Locker> lockers() {
  return {
      {"tmux's lock-command",
       [](const std::string& folder, const std::string& lock) {
         const std::string tmux = tmux_of(folder);
         EXPECT_EQ(std::system((tmux + " new-session -d -s inner 'echo " + kInner + "; exec sleep 1000'").c_str()), 0);
         EXPECT_EQ(std::system((tmux + " set -g lock-command '" + lock + "'").c_str()), 0);
         return std::make_unique<ProgramRun>(std::vector<std::string>{"/bin/sh", "-c", "exec " + tmux + " attach -t inner"},
                                             std::vector<std::string>{"TMUX"});
       },
       [](const std::string& folder) {
         EXPECT_EQ(std::system((tmux_of(folder) + " lock-client -t \"$(" + tmux_of(folder) +
                                " list-clients -F '#{client_name}' | head -n 1)\"")
                                   .c_str()),
                   0);
       },
       [](const std::string& folder) { (void)!std::system((tmux_of(folder) + " kill-server 2>/dev/null").c_str()); }},
      {"GNU screen's lockscreen",
       [](const std::string& folder, const std::string& lock) {
         const std::string screens = folder + "/screens";
         EXPECT_EQ(mkdir(screens.c_str(), 0700), 0);
         return std::make_unique<ProgramRun>(std::vector<std::string>{"/usr/bin/screen", "-S", "passer-by", "-m", "/bin/sh", "-c", std::string("echo ") + kInner +
                                                                                       "; exec sleep 1000"},
                               std::vector<std::string>{"SCREENDIR=" + screens, "LOCKPRG=" + lock, "STY", "TMUX"});
       },
       [](const std::string& folder) {
         EXPECT_EQ(std::system(("SCREENDIR='" + folder + "/screens' screen -S passer-by -X lockscreen").c_str()), 0);
       },
       [](const std::string& folder) {
         (void)!std::system(("SCREENDIR='" + folder + "/screens' screen -S passer-by -X quit 2>/dev/null").c_str());
       }},
  };
}

// The locker's server ended, however the case ends.
struct Ended {
  const Locker& locker;
  const std::string& folder;
  ~Ended() { locker.end(folder); }
};

class PasserByTest : public LockFixture {
 protected:
  void SetUp() override {
    LockFixture::SetUp();
    pam_.emplace(folder_ + "/pam");
    ASSERT_EQ(unlink(config_.c_str()), 0);
  }
  // The lock program each locker runs: a plain sentrik, no settings file.
  std::string lock_script() const {
    const std::string script = folder_ + "/lock.sh";
    std::ofstream out(script);
    out << "#!/bin/sh\nexec env";
    for (const std::string& variable : pam_->environment()) out << " '" << variable << "'";
    out << " '" << program_ << "' --config '" << config_ << "' --sound off\n";
    out.close();
    chmod(script.c_str(), 0700);
    return script;
  }
  static bool shows_inner(ProgramRun& client) {
    return eventually([&] { return ScreenModel(client.output()).row(0) == kInner; });
  }

  std::optional<PamServices> pam_;
  const std::string user_ = real_user_name();
};

// PAM can check the account: its password opens the lock; the lock
// password that a passer-by might have chosen is never asked for.
TEST_F(PasserByTest, TheAccountPasswordLocksWhereNobodyMayChooseOne) {
  pam_->matrix({user_ + ":" + kAccountPassword + ":sentrik"});
  for (const Locker& locker : lockers()) {
    SCOPED_TRACE(locker.name);
    std::unique_ptr<ProgramRun> client = locker.attach(folder_, lock_script());
    const Ended ended{locker, folder_};  // before the client, whose terminal the server holds
    ASSERT_TRUE(shows_inner(*client)) << ScreenModel(client->output()).text();
    const size_t from = client->output().size();
    {
      PamWrapperStart one_at_a_time;
      locker.lock_now(folder_);
      ASSERT_TRUE(eventually([&] { return ScreenModel(client->output()).shows_prompt(user_); }))
          << ScreenModel(client->output()).text();
    }
    EXPECT_EQ(client->output().find(kFirstRunQuestion, from), std::string::npos);
    enter(*client, kWrong);
    ASSERT_TRUE(eventually([&] { return ScreenModel(client->output()).shows_prompt(user_); }));
    EXPECT_NE(ScreenModel(client->output()).row(0), kInner) << "a wrong password unlocked";
    enter(*client, kAccountPassword);
    EXPECT_TRUE(shows_inner(*client)) << "the account password did not unlock";
    EXPECT_NE(access(config_.c_str(), F_OK), 0) << "a settings file was made";
  }
}

// PAM cannot check the account ("other" denies): the refusal is on the
// client's terminal until a key, and no password is asked for.
TEST_F(PasserByTest, NoPasswordToCheckIsARefusalKeptUntilAKey) {
  pam_->sentrik_service("");
  for (const Locker& locker : lockers()) {
    SCOPED_TRACE(locker.name);
    std::unique_ptr<ProgramRun> client = locker.attach(folder_, lock_script());
    const Ended ended{locker, folder_};  // before the client, whose terminal the server holds
    ASSERT_TRUE(shows_inner(*client)) << ScreenModel(client->output()).text();
    const size_t from = client->output().size();
    {
      PamWrapperStart one_at_a_time;
      locker.lock_now(folder_);
      ASSERT_TRUE(eventually([&] { return client->output().find(kNotLocked, from) != std::string::npos; }))
          << ScreenModel(client->output()).text();
    }
    usleep(1'000'000);
    const std::string said = client->output().substr(from);
    EXPECT_EQ(said.find(kFirstRunQuestion), std::string::npos) << said;
    EXPECT_NE(said.find("there is no settings file " + config_), std::string::npos) << said;
    EXPECT_NE(ScreenModel(client->output()).row(0), kInner) << "unlocked before the message was read";
    client->type("x");
    EXPECT_TRUE(shows_inner(*client));
    EXPECT_NE(access(config_.c_str(), F_OK), 0) << "a settings file was made";
  }
}

}  // namespace
}  // namespace sentrik::host::testing
