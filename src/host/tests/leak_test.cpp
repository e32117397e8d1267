// Where a typed password could be read back later: the bytes sent to the
// terminal, its screen and scrollback, the settings file, the program's
// environment and command line, and its memory once the password was
// answered (read through /proc/PID/mem, as root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <sstream>

#include "host/process/refusal.h"
#include "host/process/tests/file_text.h"
#include "host/tests/lock_fixture.h"

namespace sentrik::host::testing {
namespace {

// Distinctive, and made only of characters that no text of the lock holds.
constexpr const char* kTyped = "Q%Z~&^QQ%Z^~&";
constexpr const char* kLockCharacters = "QZ%&~^";

// Bigger mappings are a sanitizer's shadow, reserved and never written.
constexpr unsigned long kMaxMapping = 4ul << 30;
constexpr size_t kWindow = 1 << 20;

// Where `secret` is in `bytes`: as typed, or as the PC's key codes (each
// character followed by its scan code).
const char* found_in(std::string_view bytes, std::string_view secret) {
  if (bytes.find(secret) != std::string_view::npos) return "as typed";
  for (size_t i = 0; i + 2 * secret.size() <= bytes.size(); ++i) {
    size_t k = 0;
    while (k < secret.size() && bytes[i + 2 * k] == secret[k]) ++k;
    if (k == secret.size()) return "as key codes";
  }
  return nullptr;
}

// Where `secret` is in the memory of `pid`; empty when nowhere.
std::string where_in_memory(pid_t pid, const std::string& secret) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (memory < 0) return "cannot read the memory";
  std::string line, found;
  std::string window(kWindow + 2 * secret.size(), '\0');
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    char permissions[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) != 3 || permissions[0] != 'r' ||
        end - start > kMaxMapping) {
      continue;
    }
    // Windows that overlap by the secret's length in key codes.
    for (unsigned long at = start; at < end; at += kWindow) {
      const ssize_t got = pread(memory, window.data(), std::min<unsigned long>(window.size(), end - at),
                                static_cast<off_t>(at));
      if (got <= 0) break;  // [vvar] and the like
      if (const char* how = found_in(std::string_view(window.data(), static_cast<size_t>(got)), secret)) {
        found += std::string(how) + " in " + line + "\n";
        break;
      }
    }
  }
  close(memory);
  return found;
}

std::string proc_text(pid_t pid, const char* what) { return file_text("/proc/" + std::to_string(pid) + "/" + what); }

class LeakTest : public LockFixture {
 protected:
  // Typed wrongly at the prompt of `lock`; returns once the next prompt shows.
  void answer_wrongly(ProgramRun& run, pid_t lock) {
    run.type(kTyped);
    ASSERT_TRUE(eventually([&] {
      return ScreenModel(run.output()).cursor_column() == 2 + static_cast<int>(std::string(kTyped).size());
    }));
    // The scan sees it where it must be while it is typed: in the entry.
    EXPECT_NE(where_in_memory(lock, kTyped), "") << "the scan cannot find what is there";
    run.type("\r");
    ASSERT_TRUE(prompt_shown(run));
  }
  static void expect_nowhere_outside(ProgramRun& run, pid_t lock, const std::string& config) {
    const std::string bytes = run.output();
    EXPECT_EQ(bytes.find(kTyped), std::string::npos) << "sent to the terminal";
    const ScreenModel shown(bytes);
    std::string seen = shown.text();
    for (const std::string& line : shown.scrollback()) seen += line + "\n";
    EXPECT_EQ(seen.find_first_of(kLockCharacters), std::string::npos) << "a typed character was shown:\n" << seen;
    EXPECT_EQ(file_text(config).find(kTyped), std::string::npos) << "in the settings file";
    EXPECT_EQ(proc_text(lock, "environ").find(kTyped), std::string::npos) << "in the environment";
    EXPECT_EQ(proc_text(lock, "cmdline").find(kTyped), std::string::npos) << "on the command line";
  }
};

TEST_F(LeakTest, AWrongPasswordIsNowhereOnceAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "reading another process's memory needs root";
  auto run = start({"--sound", "off"});
  ASSERT_TRUE(prompt_shown(*run));
  answer_wrongly(*run, run->pid());
  expect_nowhere_outside(*run, run->pid(), config_);
  EXPECT_EQ(where_in_memory(run->pid(), kTyped), "");
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
}

// The supervisor of --until-match never holds what was typed. It holds the
// settings, read once for every run: the stored hash, never the password.
TEST_F(LeakTest, TheUntilMatchSupervisorHoldsNothingTyped) {
  if (geteuid() != 0) GTEST_SKIP() << "reading another process's memory needs root";
  auto run = start({"--until-match", "--sound", "off"});
  ASSERT_TRUE(prompt_shown(*run));
  const std::vector<pid_t> children = children_of(run->pid());
  ASSERT_EQ(children.size(), 1u);
  answer_wrongly(*run, children[0]);
  expect_nowhere_outside(*run, children[0], config_);
  EXPECT_EQ(where_in_memory(children[0], kTyped), "");
  EXPECT_EQ(where_in_memory(run->pid(), kTyped), "");
  enter(*run, kPassword);
  EXPECT_EQ(run->exit_within(20000), kExitSuccess);
}

// Non-dumpable, the process's /proc files belong to root, whoever runs it:
// another process of the same user can neither attach to it nor read its memory.
TEST_F(LeakTest, TheLockIsNotDumpable) {
  if (geteuid() != 0) GTEST_SKIP() << "running the lock as another user needs root";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(folder_.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(config_.c_str(), kNobody, kNobody), 0);
  const std::string command = "exec setpriv --reuid=65534 --regid=65534 --clear-groups '" + program_ +
                              "' --config '" + config_ + "' --sound off";
  ProgramRun run({"/bin/sh", "-c", command}, {"HOME=" + folder_});
  ASSERT_TRUE(prompt_shown(run)) << run.output();
  struct stat owner {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(run.pid()) + "/mem").c_str(), &owner), 0);
  EXPECT_NE(proc_text(run.pid(), "status").find("Uid:\t65534"), std::string::npos) << "not run as nobody";
  EXPECT_EQ(owner.st_uid, 0u) << "the process is dumpable: its memory belongs to its user";
  EXPECT_NE(proc_text(run.pid(), "limits").find("Max core file size        0"), std::string::npos);
  enter(run, kPassword);
  EXPECT_EQ(run.exit_within(20000), kExitSuccess);
}

}  // namespace
}  // namespace sentrik::host::testing
