/*
 * Sets the lock password or the owner label in the settings file. Each command checks its value
 * before it calls store_setting, so a value refused by those checks leaves the file alone. The
 * password stays in one SecretBuffer from the prompt to hash_password, and only the hash is
 * stored.
 */
#include "host/settings_commands.h"

#include <unistd.h>

#include <cstdio>

#include "host/exit_status.h"
#include "host/owner_label.h"
#include "host/password_entry.h"
#include "host/password_hash.h"
#include "host/password_rules.h"
#include "host/secret_buffer.h"
#include "host/settings_file.h"

namespace sentrik::host {

namespace {

// The check handed to read_new_password: nullopt accepts the password, a text is the reason it is
// turned down.
std::optional<std::string> refusal_of(std::string_view password) {
  if (password.empty()) return "an empty password is refused: Enter alone would unlock; nothing was changed";
  if (const std::optional<std::string> why = unmatchable_reason(password)) {
    return "this password could never unlock: " + *why + "; nothing was changed";
  }
  return std::nullopt;
}

constexpr const char* kQuotesHint =
    "sentrik: this password starts with a blank or holds a comma, so at the lock's prompt it\n"
    "sentrik: must be typed between double quotes, like \"  a, b\" for  a, b\n";

}  // namespace

// Returns kExitUnlocked with the accepted password left in the buffer, or the status of a refusal.
// Declining the quotes question starts the entry over.
int read_password_to_keep(SecretBuffer& password) {
  for (;;) {
    const PasswordEntry entry = read_new_password(password, refusal_of);
    if (!entry.ok) return refuse(entry.error);
    if (needs_quotes(password.view())) {
      std::fputs(kQuotesHint, stderr);
      // The question needs someone to answer it: with standard input piped, the hint is printed
      // and the password kept.
      if (isatty(STDIN_FILENO) && !ask_yes_no("Keep this password? [y/N] ")) {
        std::fputs("sentrik: then choose another one.\n", stderr);
        continue;
      }
    }
    return kExitUnlocked;
  }
}

int set_password(const ConfigPath& config) {
  SecretBuffer password(kMaxPasswordLine);
  if (const int status = read_password_to_keep(password); status != kExitUnlocked) return status;
  const std::optional<std::string> hash = hash_password(password.view());
  // Wiped before the hash is looked at, so the plain text is gone on the failure path too and
  // before any file is touched.
  password.wipe();
  if (!hash) return refuse("not enough memory to hash the password; nothing was changed");
  if (const std::string error = store_setting(config, kPasswordKey, *hash); !error.empty()) {
    return refuse(error);
  }
  std::fprintf(stderr, "sentrik: the lock password is set (in %s)\n", config.path.c_str());
  return kExitUnlocked;
}

int set_owner(const ConfigPath& config, const std::string& label) {
  if (const OwnerLabel checked = owner_label(label); !checked.error.empty()) {
    return refuse(checked.error + "; nothing was changed");
  }
  // front() and back() need at least one character, hence the test for empty first.
  if (!label.empty() && (label.front() == ' ' || label.back() == ' ')) {
    return refuse("the owner label starts or ends with a blank, which the settings file "
                  "cannot keep; nothing was changed");
  }
  if (const std::string error = store_setting(config, kOwnerKey, label); !error.empty()) {
    return refuse(error);
  }
  std::fprintf(stderr, "sentrik: the owner label is set (in %s)\n", config.path.c_str());
  return kExitUnlocked;
}

}  // namespace sentrik::host
