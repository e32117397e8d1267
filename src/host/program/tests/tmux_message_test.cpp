// The message to tmux: its server found from a client's arguments as tmux
// reads them, and its text shown by a real tmux exactly as written, no
// format expanded and no command run.
#include "host/program/tmux_message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "terminal/sound/tests/temp_dir.h"

namespace sentrik::host {
namespace {

using Words = std::vector<std::string>;

TEST(TmuxMessage, TheServerIsNamedByTheClientsLastSocketOrLabel) {
  const struct {
    Words arguments;
    Words server;
  } cases[] = {
      {{"tmux", "attach"}, {}},
      {{"tmux"}, {}},
      {{"tmux", "-L", "work", "attach", "-t", "a"}, {"-L", "work"}},
      {{"tmux", "-Lwork", "new"}, {"-L", "work"}},
      {{"tmux", "-u", "-2", "-L", "work", "-f", "/dev/null", "attach"}, {"-L", "work"}},
      {{"tmux", "-uL", "work", "attach"}, {"-L", "work"}},
      {{"tmux", "-f", "-L", "attach"}, {}},  // "-L" is -f's file
      {{"tmux", "-L", "a", "-L", "b"}, {"-L", "b"}},
      {{"tmux", "-S", "/tmp/s", "-L", "work"}, {"-S", "/tmp/s"}},
      {{"tmux", "-L", "work", "-S/run/t s"}, {"-S", "/run/t s"}},
      {{"tmux", "attach", "-L", "not-an-option"}, {}},
      {{"tmux", "--", "-L", "x"}, {}},
      {{"tmux", "-L"}, {"-L", ""}},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& word : c.arguments) words += " " + word;
    EXPECT_EQ(tmux_server_options(c.arguments), c.server) << words;
  }
}

TEST(TmuxMessage, TheCommandTargetsTheClientAndShowsUntilAKey) {
  EXPECT_EQ(tmux_display_command({{"-L", "work"}, "/dev/pts/3"}, "sentrik: 1 wrong; #x"),
            (Words{"tmux", "-L", "work", "display-message", "-c", "/dev/pts/3", "-d", "0", "--",
                   "sentrik: 1 wrong; ##x"}));
  EXPECT_EQ(tmux_display_command({{"-S", "/tmp/s"}, ""}, "x"),
            (Words{"tmux", "-S", "/tmp/s", "display-message", "-d", "0", "--", "x"}));
}

// What `tmux display-message -p` prints for `text` made plain, on a server
// of the test's own.
class TmuxShows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "skipped: no tmux";
    ASSERT_EQ(std::system((tmux_ + " new-session -d 'exec sleep 100'").c_str()), 0);
  }
  void TearDown() override {
    (void)!std::system((tmux_ + " kill-server 2>/dev/null").c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string shown(const std::string& text) {
    const std::string plain = tmux_plain(text);
    std::string quoted = "'";
    for (char c : plain) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::string printed;
    if (std::FILE* out = popen((tmux_ + " display-message -p -- " + quoted).c_str(), "r")) {
      char buffer[256];
      size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) printed.append(buffer, got);
      pclose(out);
    }
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return printed;
  }

  std::string tmux_ = "tmux -L sentrik-message-test-" + std::to_string(getpid()) + " -f /dev/null";
  std::string dir_ = terminal::testing::make_temp_dir("sentrik-tmux");
};

TEST_F(TmuxShows, TextAsWrittenWithNoFormatExpandedNorCommandRun) {
  const std::string ran = dir_ + "/ran";
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"sentrik: 1 wrong password while locked, at 14:03:12", "sentrik: 1 wrong password while locked, at 14:03:12"},
      {"a # b ## c #", "a # b ## c #"},
      // -p leaves a style's escape as it stands; the status line draws it #[.
      {"#{session_name} #S #[fg=red]", "#{session_name} #S ##[fg=red]"},
      {"#(touch " + ran + ")", "#(touch " + ran + ")"},
      {"ends in;", "ends in;"},
      {"ends in \\;", "ends in \\;"},
      {"; and ; between", "; and ; between"},
      {"-d 5 -p as if flags", "-d 5 -p as if flags"},
      {"a\tcontrol\x1b[31m and a line\nbreak", "a control [31m and a line break"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.shown) << c.text;
  usleep(300'000);  // a job that #() started would have run by now
  EXPECT_FALSE(std::filesystem::exists(ran)) << "a command in the text was run";
}

}  // namespace
}  // namespace sentrik::host
