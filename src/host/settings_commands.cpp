#include "host/settings_commands.h"

#include <cstdio>

#include "host/exit_status.h"
#include "host/owner_label.h"
#include "host/password_entry.h"
#include "host/password_hash.h"
#include "host/password_rules.h"
#include "host/secret_buffer.h"
#include "host/settings_file.h"

namespace sentrik::host {

int set_password(const std::string& path) {
  SecretBuffer password(kMaxPasswordLine);
  const PasswordEntry entry = read_new_password(password);
  if (!entry.ok) return refuse(entry.error);
  if (const std::optional<std::string> why = unmatchable_reason(password.view())) {
    return refuse("this password could never unlock: " + *why + "; nothing was changed");
  }
  const bool quoted = needs_quotes(password.view());
  const std::optional<std::string> hash = hash_password(password.view());
  password.wipe();
  if (!hash) return refuse("not enough memory to hash the password; nothing was changed");
  if (const std::string error = store_setting(path, kPasswordKey, *hash); !error.empty()) {
    return refuse(error);
  }
  std::fprintf(stderr, "sentrik: the lock password is set (in %s)\n", path.c_str());
  if (quoted) {
    std::fputs("sentrik: it starts with a blank or holds a comma: at the prompt, type it "
               "between double quotes\n", stderr);
  }
  return kExitUnlocked;
}

int set_owner(const std::string& path, const std::string& label) {
  if (const OwnerLabel checked = owner_label(label); !checked.error.empty()) {
    return refuse(checked.error + "; nothing was changed");
  }
  if (!label.empty() && (label.front() == ' ' || label.back() == ' ')) {
    return refuse("the owner label starts or ends with a blank, which the settings file "
                  "cannot keep; nothing was changed");
  }
  if (const std::string error = store_setting(path, kOwnerKey, label); !error.empty()) {
    return refuse(error);
  }
  std::fprintf(stderr, "sentrik: the owner label is set (in %s)\n", path.c_str());
  return kExitUnlocked;
}

}  // namespace sentrik::host
