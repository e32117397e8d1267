// The time from Enter to the beep for a wrong password, as a person at the
// terminal meets it: the program run on a pseudo-terminal with --sound bell,
// the clock read when Enter is typed and when the bell's byte arrives. The
// account's password goes through the system's PAM stack with the packaged
// /etc/pam.d/sentrik and pam_unix, on an account made for the run, with
// root's effective user id (pam_unix reads the shadow file) and as the
// account (pam_unix asks unix_chkpwd); the lock password through its
// Argon2id hash. Root only.
// Usage: account_check_latency PROGRAM [RUNS]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/private_system.h"
#include "host/tests/program_run.h"
#include "host/tests/throwaway_account.h"
#include "terminal/sound/monotonic_clock.h"
#include "terminal/sound/tests/temp_dir.h"

using sentrik::host::testing::PrivateSystem;
using sentrik::host::testing::ProgramRun;
using sentrik::host::testing::ThrowawayAccount;
using sentrik::terminal::monotonic_ns;
using As = ThrowawayAccount::As;

namespace {

constexpr const char* kPassword = "Right pw 7";
constexpr int kWrongPerRun = 4;            // the fifth would set off the alarm
constexpr useconds_t kBeepUs = 400'000;    // each beep heard out, so each rings the bell
constexpr int64_t kGiveUpNs = 10'000'000'000;

size_t bells(const std::string& output) { return std::count(output.begin(), output.end(), '\a'); }

// Milliseconds from Enter to the bell, for each wrong password of `runs` runs.
std::vector<double> measure(const std::vector<std::string>& command, const std::string& right, int runs) {
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    ProgramRun lock(command, {});
    lock.settle(300);
    for (int attempt = 0; attempt < kWrongPerRun; ++attempt) {
      const size_t before = bells(lock.output());
      lock.type("wrong " + std::to_string(attempt));
      const int64_t entered = monotonic_ns();
      lock.type("\r");
      while (bells(lock.output()) == before) {
        if (monotonic_ns() - entered > kGiveUpNs) {
          std::fprintf(stderr, "no bell after %.0f s:\n%s\n", kGiveUpNs / 1e9, lock.output().c_str());
          return {};
        }
        usleep(100);
      }
      ms.push_back((monotonic_ns() - entered) / 1e6);
      usleep(kBeepUs);
    }
    lock.type(right + "\r");
    int64_t ended = 0;
    if (const int status = lock.wait_for_exit(ended); status != 0) {
      std::fprintf(stderr, "the right password ended the lock with %d:\n%s\n", status, lock.output().c_str());
      return {};
    }
  }
  return ms;
}

void report(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-44s no figures\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s n=%2zu  min %6.1f  median %6.1f  max %6.1f ms\n", what, ms.size(), ms.front(),
              ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const auto system = PrivateSystem::get();  // the packaged PAM service; the log kept here
  if (!system) {
    std::fprintf(stderr, "%s\n", system.why().c_str());
    return 1;
  }
  auto account = ThrowawayAccount::make(kPassword);
  if (!account) {
    std::fprintf(stderr, "%s\n", account.why().c_str());
    return 1;
  }
  // A copy the account may run, and a folder it may write in.
  const std::string dir = sentrik::terminal::testing::make_temp_dir("sentrik-bench");
  const std::string program = dir + "/sentrik";
  std::filesystem::copy_file(argv[1], program);
  if (chmod(dir.c_str(), 0755) != 0 || chmod(program.c_str(), 0755) != 0) return 1;
  const std::vector<std::string> lock_args{"--sound", "bell", "--config", dir + "/sentrik.conf"};

  std::vector<std::string> account_lock{program, "--account"};
  account_lock.insert(account_lock.end(), lock_args.begin(), lock_args.end());
  report("account password, pam_unix, as root:", measure((*account)->run_as(As::kRootForTheAccount, account_lock),
                                                        kPassword, runs));
  report("account password, pam_unix, as the user:", measure((*account)->run_as(As::kTheAccount, account_lock),
                                                           kPassword, runs));

  const std::string set = "printf '%s\\n' '" + std::string(kPassword) + "' | '" + program + "' --config '" + dir +
                          "/sentrik.conf' --set-password 2>/dev/null";
  if (std::system(set.c_str()) != 0) return 1;
  std::vector<std::string> own_lock{program};
  own_lock.insert(own_lock.end(), lock_args.begin(), lock_args.end());
  report("lock password, Argon2id (64 MiB, 2 passes):", measure(own_lock, kPassword, runs));

  std::filesystem::remove_all(dir);
  return 0;
}
