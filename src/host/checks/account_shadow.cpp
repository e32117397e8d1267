#include "host/checks/account_shadow.h"

#include <link.h>
#include <shadow.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sentrik::host {

namespace {

// Twice as much on ERANGE, up to this: no entry of a shadow file is longer.
constexpr size_t kMostLineBytes = 1 << 16;

std::string set_one(const std::string& user) { return "; set one with: passwd " + user; }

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
