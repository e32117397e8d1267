/*
 * Carries out the commands that change the lock's settings: a new password, an owner label, or the
 * switch to the account's password. They share one order: test what could be refused, then hand
 * the change to the settings file, then report on stderr and return an exit status. A refusal
 * before the store leaves the file as it was.
 */
#include "host/settings/settings_commands.h"

#include <unistd.h>

#include <cstdio>

#include "host/checks/lock_password.h"
#include "host/checks/password_hash.h"
#include "host/checks/password_rules.h"
#include "host/checks/secret_buffer.h"
#include "host/process/refusal.h"
#include "host/process/who_and_where.h"
#include "host/settings/owner_label.h"
#include "host/settings/password_entry.h"
#include "host/settings/settings_file.h"

namespace sentrik::host {

namespace {

Result<void> acceptable(std::string_view password) {
  if (password.empty()) return failure("an empty password is refused: Enter alone would unlock; nothing was changed");
  if (const Result<void> can = typable(password); !can) {
    return failure("this password could never unlock: " + can.why() + "; nothing was changed");
  }
  return {};
}

// One line within 80 columns, and an example that cannot be taken for the
// password just typed.
constexpr const char* kQuotesHint =
    "sentrik: for its leading blank or comma, type it at the lock as \"<password>\"\n";

}  // namespace

// Goes round again only when someone at a terminal declines a password that needs quotes; a failed
// entry ends it with its reason. Where standard input is not a terminal there is nobody to ask, so
// the hint is printed and the password kept.
Result<void> read_password_to_keep(SecretBuffer& password, const char* question) {
  for (;;) {
    if (const Result<void> entry = read_new_password(password, acceptable, question); !entry) return entry;
    if (needs_quotes(password.view())) {
      std::fputs(kQuotesHint, stderr);
      if (isatty(STDIN_FILENO) && !ask_yes_no("Keep this password? [y/N] ")) {
        std::fputs("sentrik: then choose another one.\n", stderr);
        continue;
      }
    }
    return {};
  }
}

int set_password(const ConfigPath& config) {
  // Refused before the password is typed, where it could not be kept.
  if (const Result<void> storable = settings_can_be_stored(config); !storable) return refuse(storable.why());
  SecretBuffer password(kMaxPasswordLine);
  if (const Result<void> kept = read_password_to_keep(password); !kept) return refuse(kept.why());
  const Result<std::string> hash = hash_password(password.view());
  // The plain text has no use once hashed, so it is wiped before the outcome of the hashing is
  // looked at, which covers the failure path too.
  password.wipe();
  if (!hash) return refuse(hash.why() + "; nothing was changed");
  // Where the file said the account's password opens the lock, this one
  // does again: both in one write.
  bool switched = false;
  const Result<void> stored = store_settings(config, [&](const SettingsValues& now) {
    // Setting holds string views, so the hash must live until store_settings returns; it does,
    // being declared outside the callback.
    std::vector<Setting> changes{{kPasswordKey, *hash}};
    // A file without a check line counts as using its own password, so only "check = account"
    // brings the second change.
    if (now.check.value_or(std::string(kCheckOwnPassword)) != kCheckOwnPassword) {
      changes.push_back({kCheckKey, kCheckOwnPassword});
      switched = true;
    }
    return changes;
  });
  if (!stored) return refuse(stored.why());
  std::fprintf(stderr, "sentrik: the lock password is set (in %s)\n", config.path.c_str());
  if (switched) std::fputs("sentrik: the lock opens with it again, not with the account password\n", stderr);
  return kExitSuccess;
}

int set_owner(const ConfigPath& config, const std::string& label) {
  // Only the verdict of owner_label is used here: what gets stored is the label as given.
  if (const Result<std::string> checked = owner_label(label); !checked) {
    return refuse(checked.why() + "; nothing was changed");
  }
  // The label is written bare and parse_settings trims values, so " Ann" would come back as "Ann".
  if (!label.empty() && (label.front() == ' ' || label.back() == ' ')) {
    return refuse("the owner label starts or ends with a blank, which the settings file "
                  "cannot keep; nothing was changed");
  }
  // Empty: back to the default, the login name, by leaving the key out.
  const Result<void> stored = store_settings(config, [&](const SettingsValues&) {
    // The third field is `removed`: true for an empty label, and then the key's line is dropped
    // and the value ignored.
    return std::vector<Setting>{{kOwnerKey, label, label.empty()}};
  });
  if (!stored) return refuse(stored.why());
  if (label.empty()) {
    std::fprintf(stderr, "sentrik: the greeting names the login name again (in %s)\n", config.path.c_str());
  } else {
    std::fprintf(stderr, "sentrik: the owner label is set (in %s)\n", config.path.c_str());
  }
  return kExitSuccess;
}

int use_account(const ConfigPath& config) {
  if (const Result<LockPassword> password = account_lock_password(terminal_device()); !password) {
    return refuse(password.why() + "; nothing was changed");
  }
  if (const Result<void> stored = store_setting(config, kCheckKey, kCheckAccount); !stored) {
    return refuse(stored.why());
  }
  std::fprintf(stderr, "sentrik: the lock now opens with the account password of %s (in %s)\n",
               real_user_name().c_str(), config.path.c_str());
  return kExitSuccess;
}

}  // namespace sentrik::host
