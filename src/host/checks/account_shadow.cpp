#include "host/checks/account_shadow.h"

#include <fcntl.h>
#include <link.h>
#include <shadow.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "host/process/child_process.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

namespace {

// Twice as much on ERANGE, up to this: no entry of a shadow file is longer.
constexpr size_t kMostLineBytes = 1 << 16;

std::string set_one(const std::string& user) { return "; set one with: passwd " + user; }

constexpr const char* kPasswdProgram = "/usr/bin/passwd";
// It reads one line of the shadow file, in milliseconds.
constexpr std::chrono::milliseconds kPasswdMost{2000};
// One line: a name, a status, a date and four numbers.
constexpr size_t kMostStatusBytes = 512;

}  // namespace

Result<void> shadow_hash_can_open(const std::string& user, std::string_view hash) {
  if (hash.empty()) {
    return failure("the account " + user +
                   " has no password (its shadow entry is empty), and the lock never opens with an empty entry" +
                   set_one(user));
  }
  if (hash.front() == '!' || hash.front() == '*') {
    return failure("the password of the account " + user + " is locked (its shadow entry starts with '" +
                   hash.front() + "'), so no password could open the lock" + set_one(user));
  }
  return {};
}

Result<void> shadow_can_open(const std::string& user, const char* shadow_file) {
  std::FILE* file = std::fopen(shadow_file, "re");
  if (file == nullptr) return {};  // not ours to read: PAM's trial decides
  std::vector<char> buffer(1024);
  Result<void> verdict;
  for (;;) {
    spwd entry{};
    spwd* found = nullptr;
    const int error = fgetspent_r(file, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < kMostLineBytes) {
      buffer.resize(buffer.size() * 2);  // the entry is read again, whole
      continue;
    }
    if (error != 0 || found == nullptr) break;  // the end, or a line that cannot be read
    if (user == found->sp_namp) {
      verdict = shadow_hash_can_open(user, found->sp_pwdp != nullptr ? found->sp_pwdp : "");
      break;
    }
  }
  std::fclose(file);
  return verdict;
}

Result<void> own_status_can_open(const std::string& user) {
  const int output = memfd_create("passwd-status", MFD_CLOEXEC);
  if (output < 0) return {};
  const UniqueFd owned(output);
  // By its path, not $PATH: the program is the setuid one of the system.
  const Result<RunEnd> ended = run_command_into({kPasswdProgram, "-S"}, output, kPasswdMost);
  if (!ended || ended->kind != RunEnd::Kind::kExited || ended->number != 0) return {};
  char text[kMostStatusBytes];
  const ssize_t got = pread(output, text, sizeof text, 0);
  if (got <= 0) return {};
  // "NAME STATUS DATE MIN MAX WARN INACTIVE", the status one of L, NP, P.
  std::istringstream line(std::string(text, static_cast<size_t>(got)));
  std::string name, status;
  line >> name >> status;
  if (name != user) return {};
  const std::string says = " (passwd -S says " + status + ")";
  if (status == "NP") {
    return failure("the account " + user + " has no password" + says +
                   ", and the lock never opens with an empty entry");
  }
  if (status == "L") {
    return failure("the password of the account " + user + " is locked" + says +
                   ", so no password could open the lock");
  }
  return {};
}

Result<void> account_can_open(const std::string& user) {
  if (faccessat(AT_FDCWD, kShadowFile, R_OK, AT_EACCESS) == 0) return shadow_can_open(user);
  return own_status_can_open(user);
}

bool pam_unix_loaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void* found_it) {
        const char* slash = object->dlpi_name != nullptr ? std::strrchr(object->dlpi_name, '/') : nullptr;
        if (slash != nullptr && std::strcmp(slash + 1, "pam_unix.so") == 0) *static_cast<bool*>(found_it) = true;
        return 0;
      },
      &found);
  return found;
}

}  // namespace sentrik::host
