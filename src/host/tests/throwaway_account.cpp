/*
 * Makes a system account with useradd, gives it a password through chpasswd and deletes it when
 * the owning object is destroyed. The account's name carries the test process's id, which lets a
 * later make() find and delete accounts whose process is gone before adding its own. As the name
 * depends on that id alone, a process can have one such account at a time.
 */
#include "host/tests/throwaway_account.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/process/child_process.h"

namespace sentrik::host::testing {

namespace {

constexpr const char* kPrefix = "sentrik-t";  // then the test process's id

// Runs a command by its words, no shell; its standard output and error are
// kept out of the test's. Whether it ended with status 0.
bool run(const std::vector<std::string>& words) {
  const Result<RunEnd> end = run_command(words, CommandOutput::kNowhere, std::nullopt);
  return end && end->kind == RunEnd::Kind::kExited && end->number == 0;
}

// Accounts whose making test process has ended without removing them.
void remove_leftovers() {
  std::vector<std::string> gone;
  setpwent();
  while (const passwd* entry = getpwent()) {
    const std::string name = entry->pw_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + std::strlen(kPrefix));
    // Signal 0 only asks whether the process exists; ESRCH alone means it is gone, while EPERM
    // would mean it runs. For "sentrik-t4711" the id is 4711; a tail that is no number gives 0,
    // which kill would take for the caller's own process group.
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) gone.push_back(name);
  }
  endpwent();
  // Deleted only after the walk, so that userdel does not change the database under getpwent.
  for (const std::string& name : gone) run({"userdel", name});
}

}  // namespace

Result<std::unique_ptr<ThrowawayAccount>> ThrowawayAccount::make(const std::string& password) {
  if (geteuid() != 0) return failure("making an account needs root");
  remove_leftovers();
  const std::string name = kPrefix + std::to_string(getpid());
  if (!run({"useradd", "--no-create-home", "--home-dir", "/nonexistent", "--no-user-group", "--shell",
            "/usr/sbin/nologin", name})) {
    return failure("useradd " + name + " failed");
  }
  const passwd* entry = getpwnam(name.c_str());
  if (entry == nullptr) {
    // No object owns the account yet, so no destructor would delete it.
    run({"userdel", name});
    return failure("useradd made no " + name);
  }
  std::unique_ptr<ThrowawayAccount> account(new ThrowawayAccount(name, entry->pw_uid, entry->pw_gid));
  // From here the destructor removes it, whatever fails next.
  std::FILE* chpasswd = popen("chpasswd >/dev/null 2>&1", "w");
  if (chpasswd == nullptr) return failure("cannot run chpasswd");
  // Sent through the pipe, the password stays off the command line, which process listings show.
  std::fprintf(chpasswd, "%s:%s\n", name.c_str(), password.c_str());
  if (pclose(chpasswd) != 0) return failure("chpasswd failed for " + name);
  return account;
}

ThrowawayAccount::~ThrowawayAccount() {
  // Plain userdel refuses an account that still has processes; --force does not.
  if (!run({"userdel", name_})) run({"userdel", "--force", name_});
}

bool ThrowawayAccount::change(std::vector<std::string> command) const {
  command.push_back(name_);
  return run(command);
}

std::vector<std::string> ThrowawayAccount::run_as(As as, const std::vector<std::string>& command) const {
  std::vector<std::string> words{"/usr/bin/setpriv"};
  if (as == As::kRootForTheAccount) {
    words.push_back("--ruid=" + std::to_string(uid_));
  } else {
    words.insert(words.end(), {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                               "--clear-groups"});
  }
  // Ends setpriv's own options, so that words of the command that begin with a dash are left to
  // it.
  words.push_back("--");
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

}  // namespace sentrik::host::testing
