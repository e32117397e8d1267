// The check that opens this lock, made ready before the terminal is taken:
// the lock's own password (its Argon2id hash) or the account's, through PAM.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/checks/account_password.h"
#include "host/checks/attempt_record.h"
#include "host/checks/password_hash.h"
#include "lock/password_check.h"
#include "posix/result.h"

namespace sentrik::host {

class LockPassword {
 public:
  explicit LockPassword(HashedPassword own) : own_(std::move(own)) {}
  explicit LockPassword(std::unique_ptr<AccountPassword> account) : account_(std::move(account)) {}

  PasswordCheck& check();
  // "the lock password" or "the account password", for the record.
  std::string name() const;
  // Why the last entry that did not unlock was no plain wrong password; ""
  // when it was one.
  std::string why_last_failed() const;
  // What the user must hear once the terminal is given back after an unlock;
  // "" for nothing.
  std::string note_after_unlock() const;
  // What one check maps in this process: the own hash's memory; PAM's
  // modules are not known, and pam_unix's helper is a process of its own.
  size_t check_bytes() const { return own_ ? own_->memory_bytes() : 0; }

 private:
  std::optional<HashedPassword> own_;
  std::unique_ptr<AccountPassword> account_;
};

// What to tell after an unlock, once the terminal is the user's again: the
// count of wrong passwords (unless `quiet`) and what the password's check
// must tell, each a line that starts with "sentrik: ".
std::vector<std::string> after_unlock_lines(const AttemptRecord& record, const LockPassword& password, bool quiet);

// The account's password for a lock on `terminal`, proved by a trial; or the
// refusal's reason: a password locked or empty in the shadow file, where it
// can be read, or PAM's own words.
Result<LockPassword> account_lock_password(const std::string& terminal);
// The same for the account named `user`.
Result<LockPassword> account_lock_password(const std::string& user, const std::string& terminal);

}  // namespace sentrik::host
