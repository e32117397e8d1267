// The README's tmux lock-command, run by a tmux server of the test's own,
// whose client is attached in a pseudo-terminal: tmux unlocks whenever the
// command ends, so it must end only with the right password, or, when no
// password can be checked, once its refusal was read. pam_wrapper stands in
// for the system's PAM, which cannot check the account here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "host/process/refusal.h"
#include "host/process/tests/file_text.h"
#include "host/tests/lock_fixture.h"
#include "host/tests/pam_services.h"

namespace sentrik::host::testing {
namespace {

constexpr const char* kReadmeLine = "set -g lock-command \"sentrik --until-match\"";
// Whatever the server's socket: the test's is not the default one.
constexpr const char* kReadmeLineEndingTmux =
    "set -gF lock-command \"sentrik --until-match || tmux -S #{q:socket_path} kill-server\"";
constexpr const char* kNotLocked = "sentrik: this terminal is not locked; press a key to go on";

std::string output_of(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

// The processes whose command line starts with `start`.
std::vector<pid_t> processes_running(const std::string& start) {
  std::vector<pid_t> found;
  for (const pid_t pid : processes()) {
    // A process may end while it is read: its command line is then empty,
    // where reading it through an iterator would throw.
    std::string words = file_text("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : words) c = c == '\0' ? ' ' : c;
    if (words.rfind(start, 0) == 0 && running(pid)) found.push_back(pid);
  }
  return found;
}

class TmuxLockTest : public LockFixture {
 protected:
  void SetUp() override {
    LockFixture::SetUp();
    pam_.emplace(folder_ + "/pam");  // "other" only, which denies: no password of the account can be checked
    tmux_ = "tmux -L sentrik-lock-test-" + std::to_string(getpid()) + " -f /dev/null";
    ASSERT_EQ(std::system((tmux_ + " new-session -d -s inner 'echo INNER-SHELL; exec sleep 1000'").c_str()), 0);
  }
  void TearDown() override {
    (void)!std::system((tmux_ + " kill-server 2>/dev/null").c_str());
    LockFixture::TearDown();
  }
  // The README's `line`, with this build's program, the test's settings and
  // the test's tmux server.
  void use_the_readme_line(const std::string& line) {
    std::ifstream readme(SENTRIK_README);
    std::string found;
    while (std::getline(readme, found) && found != line) {
    }
    ASSERT_EQ(found, line) << "the README has no such line";
    std::string used = line;
    std::string program = "env";
    for (const std::string& variable : pam_->environment()) program += " '" + variable + "'";
    program += " '" + program_ + "' --config '" + config_ + "' --sound off";
    used.replace(used.find("sentrik"), 7, program);
    const std::string conf = folder_ + "/tmux.conf";
    std::ofstream(conf) << used << "\n";
    ASSERT_EQ(std::system((tmux_ + " source-file '" + conf + "'").c_str()), 0);
  }
  void lock_client() {
    const std::string client = output_of(tmux_ + " list-clients -F '#{client_name}'");
    ASSERT_FALSE(client.empty()) << "no client attached";
    ASSERT_EQ(std::system((tmux_ + " lock-client -t '" + client.substr(0, client.find('\n')) + "'").c_str()), 0);
  }
  static bool shows_inner_shell(ProgramRun& run) {
    return eventually([&] { return ScreenModel(run.output()).row(0) == "INNER-SHELL"; });
  }
  std::vector<pid_t> sentriks() const { return processes_running(program_ + " --config " + config_); }
  // The one of them whose run is another of them.
  pid_t until_match_parent() const {
    pid_t parent = -1;
    eventually([&] {
      for (pid_t pid : sentriks()) {
        if (!children_of(pid).empty()) parent = pid;
      }
      return parent > 0;
    });
    return parent;
  }
  // The one run of the supervisor `parent` killed, and a fresh lock shown.
  static void kill_the_run(ProgramRun& client, pid_t parent) {
    const std::vector<pid_t> runs = children_of(parent);
    ASSERT_EQ(runs.size(), 1u);
    const size_t from = client.output().size();
    ASSERT_TRUE(signal_process(runs[0], SIGKILL));
    ASSERT_TRUE(prompt_shown(client, from)) << "no fresh lock after a kill";
  }
  // A refusal's message on the client's terminal, kept there while tmux
  // stays locked, until a key.
  void expect_refusal_kept_until_a_key(ProgramRun& client, size_t from) {
    ASSERT_TRUE(eventually([&] { return client.output().find(kNotLocked, from) != std::string::npos; }))
        << ScreenModel(client.output()).text();
    usleep(1'000'000);
    EXPECT_NE(client.output().find("fix it with: chmod 600", from), std::string::npos);
    EXPECT_FALSE(sentriks().empty()) << "the message went with the lock";
    EXPECT_NE(ScreenModel(client.output()).row(0), "INNER-SHELL") << "tmux unlocked";
    client.type("x");
    EXPECT_TRUE(eventually([&] { return sentriks().empty(); }));
  }

  std::string tmux_;
  std::optional<PamServices> pam_;
};

TEST_F(TmuxLockTest, OnlyThePasswordUnlocksTmuxWhateverHappensToARun) {
  use_the_readme_line(kReadmeLine);
  ProgramRun client({"/bin/sh", "-c", "exec " + tmux_ + " attach -t inner"}, {});
  ASSERT_TRUE(shows_inner_shell(client)) << ScreenModel(client.output()).text();
  lock_client();
  ASSERT_TRUE(prompt_shown(client)) << ScreenModel(client.output()).text();
  const pid_t parent = until_match_parent();
  ASSERT_GT(parent, 0);
  kill_the_run(client, parent);
  EXPECT_TRUE(running(parent));
  client.type("\x03");  // in the fresh run, an ordinary key
  enter(client, kPassword);
  EXPECT_TRUE(shows_inner_shell(client)) << "tmux did not unlock after the password";
  EXPECT_TRUE(eventually([&] { return !running(parent); }));

  // Settings that cannot be used, and no account's password that PAM can
  // check: a refusal, read before tmux unlocks.
  ASSERT_EQ(chmod(config_.c_str(), 0666), 0);
  size_t refused_from = client.output().size();
  {
    PamWrapperStart one_at_a_time;
    lock_client();
    expect_refusal_kept_until_a_key(client, refused_from);
  }
  EXPECT_TRUE(shows_inner_shell(client));

  // The README's other line ends tmux instead of unlocking it.
  use_the_readme_line(kReadmeLineEndingTmux);
  refused_from = client.output().size();
  {
    PamWrapperStart one_at_a_time;
    lock_client();
    expect_refusal_kept_until_a_key(client, refused_from);
  }
  EXPECT_TRUE(eventually([&] { return std::system((tmux_ + " has-session 2>/dev/null").c_str()) != 0; }))
      << "tmux goes on after a lock that ended without the password";
}

// The README's claims about the supervisor: killed outright or ended by a
// signal, tmux unlocks; stopped, tmux stays locked until it is continued,
// and then only the password unlocks.
TEST_F(TmuxLockTest, TheSupervisorKilledUnlocksAndStoppedHolds) {
  use_the_readme_line(kReadmeLine);
  ProgramRun client({"/bin/sh", "-c", "exec " + tmux_ + " attach -t inner"}, {});
  ASSERT_TRUE(shows_inner_shell(client)) << ScreenModel(client.output()).text();
  for (const int signal : {SIGKILL, SIGTERM}) {
    lock_client();
    ASSERT_TRUE(prompt_shown(client)) << ScreenModel(client.output()).text();
    const pid_t parent = until_match_parent();
    ASSERT_GT(parent, 0);
    ASSERT_TRUE(signal_process(parent, signal));
    // Killed outright, the supervisor leaves its run to give the terminal
    // back as tmux comes back, in either order: tmux draws again after it.
    EXPECT_TRUE(eventually([&] { return sentriks().empty(); }));
    ASSERT_EQ(std::system((tmux_ + " refresh-client -t \"$(" + tmux_ + " list-clients -F '#{client_name}')\"").c_str()), 0);
    EXPECT_TRUE(shows_inner_shell(client)) << "tmux still locked after signal " << signal << "\n"
                                           << ScreenModel(client.output()).text();
  }
  lock_client();
  ASSERT_TRUE(prompt_shown(client)) << ScreenModel(client.output()).text();
  const pid_t parent = until_match_parent();
  ASSERT_GT(parent, 0);
  ASSERT_TRUE(signal_process(parent, SIGSTOP));
  usleep(1'000'000);
  EXPECT_NE(ScreenModel(client.output()).row(0), "INNER-SHELL") << "tmux unlocked with the supervisor stopped";
  ASSERT_TRUE(signal_process(parent, SIGCONT));
  usleep(500'000);
  EXPECT_NE(ScreenModel(client.output()).row(0), "INNER-SHELL") << "tmux unlocked when it was continued";
  enter(client, kPassword);
  EXPECT_TRUE(shows_inner_shell(client)) << "tmux did not unlock after the password";
}

// What the lock has to say after an unlock goes to tmux too, since tmux
// redraws its client over the line on standard error: shown on the
// client's status line until a key is pressed there. It counts the wrong
// passwords of every run, of one killed since too.
TEST_F(TmuxLockTest, TmuxShowsTheWrongPasswordsAfterTheUnlock) {
  use_the_readme_line(kReadmeLine);
  ProgramRun client({"/bin/sh", "-c", "exec " + tmux_ + " attach -t inner"}, {});
  ASSERT_TRUE(shows_inner_shell(client)) << ScreenModel(client.output()).text();
  lock_client();
  ASSERT_TRUE(prompt_shown(client)) << ScreenModel(client.output()).text();
  const auto enter_wrong = [&] {
    client.type(kWrong);
    ASSERT_TRUE(entry_shows(client, std::string(kWrong).size()));
    client.type("\r");
    ASSERT_TRUE(entry_shows(client, 0)) << "no fresh prompt after the wrong password";
  };
  enter_wrong();
  const pid_t parent = until_match_parent();
  ASSERT_GT(parent, 0);
  kill_the_run(client, parent);
  enter_wrong();
  enter(client, kPassword);
  ASSERT_TRUE(shows_inner_shell(client)) << "tmux did not unlock after the password";

  constexpr int kStatusRow = 24;
  const std::string said = "sentrik: 2 wrong passwords while locked, the first at ";
  const auto status_says = [&] { return ScreenModel(client.output()).row(kStatusRow).rfind(said, 0) == 0; };
  EXPECT_TRUE(eventually(status_says)) << ScreenModel(client.output()).text();
  usleep(1'500'000);  // twice tmux's display-time
  EXPECT_TRUE(status_says()) << "the message went before a key was pressed";
  client.type("x");
  EXPECT_TRUE(eventually([&] { return !status_says(); })) << "a key leaves the message there";
}

// Inside a pane ($TMUX set), where tmux cannot be had, or hangs: the unlock
// ends all the same, its line on standard error. A tmux that hangs is given
// the message as one argument, and is ended.
TEST_F(TmuxLockTest, TheUnlockEndsWhateverTmuxDoes) {
  const std::string fake = folder_ + "/fake";
  ASSERT_EQ(mkdir(fake.c_str(), 0700), 0);
  std::ofstream(fake + "/tmux") << "#!/bin/sh\ncd '" << fake << "'\nfor word; do printf '%s\\n' \"$word\"; done > words\n"
                                << "echo $$ > pid\nexec sleep 100\n";
  ASSERT_EQ(chmod((fake + "/tmux").c_str(), 0700), 0);
  const std::string no_server = "TMUX=" + folder_ + "/no-server,1,0";
  const struct {
    const char* what;
    std::vector<std::string> environment;
  } rows[] = {
      {"no such server", {no_server}},
      {"no tmux", {no_server, "PATH=" + folder_ + "/none"}},
      {"a tmux that hangs", {no_server, "PATH=" + fake + ":/usr/bin:/bin"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto run = start({"--sound", "off"}, row.environment);
    ASSERT_TRUE(prompt_shown(*run)) << ScreenModel(run->output()).text();
    run->type(kWrong);
    ASSERT_TRUE(entry_shows(*run, std::string(kWrong).size()));
    run->type("\r");
    ASSERT_TRUE(entry_shows(*run, 0));
    enter(*run, kPassword);
    EXPECT_EQ(run->exit_within(20000), 0);
    EXPECT_NE(run->output().find("sentrik: 1 wrong password while locked, at "), std::string::npos);
  }
  std::ifstream words(fake + "/words");
  std::vector<std::string> given;
  for (std::string word; std::getline(words, word);) given.push_back(word);
  ASSERT_EQ(given.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(given.begin(), given.begin() + 6),
            (std::vector<std::string>{"-S", folder_ + "/no-server", "display-message", "-d", "0", "--"}));
  EXPECT_EQ(given[6].rfind("sentrik: 1 wrong password while locked, at ", 0), 0u) << given[6];
  pid_t hung = 0;
  std::ifstream(fake + "/pid") >> hung;
  ASSERT_GT(hung, 0);
  EXPECT_FALSE(running(hung)) << "the tmux that hung was left running";
}

}  // namespace
}  // namespace sentrik::host::testing
