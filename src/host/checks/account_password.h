// The account's own password as the lock's: each entry field checked by PAM,
// service "sentrik", for the account of the real user id (never $USER: the
// program checks the password of whoever runs it).
#pragma once

#include <security/pam_appl.h>

#include <memory>
#include <string>

#include "host/checks/account_verdict.h"
#include "host/checks/pam_conversation.h"
#include "host/process/pam_library.h"
#include "host/checks/secret_buffer.h"
#include "lock/password_check.h"
#include "posix/result.h"

namespace sentrik::host {

constexpr const char* kPamService = "sentrik";

class AccountPassword final : public PasswordCheck {
 public:
  // PAM loaded and started for the account named `user` on `terminal` (a
  // device name; "" for none) and proved by one trial of its
  // authentication; or why the account's password cannot be checked. Root's process may check any account's
  // password: for --machine, the user at the console.
  static Result<std::unique_ptr<AccountPassword>> open(const std::string& user, const std::string& terminal);
  ~AccountPassword();  // pam_end
  AccountPassword(const AccountPassword&) = delete;
  AccountPassword& operator=(const AccountPassword&) = delete;

  AccountVerdict check(Text entry_field);
  bool matches(Text entry_field) override { return unlocks(check(entry_field)); }

  // Of the last check: its verdict, and PAM's words for it (the status's
  // message, and what the modules said).
  AccountVerdict last_verdict() const { return last_verdict_; }
  const std::string& last_words() const { return last_words_; }

 private:
  AccountPassword(const PamLibrary& pam, std::string user);
  Result<void> start(const std::string& terminal);
  Result<void> trial();
  // pam_authenticate with `entry` as the only answer; pam_acct_mgmt, asked
  // only after an authentication that succeeded.
  int authenticate(const char* entry);
  int account();
  std::string words(int status);

  const PamLibrary& pam_;
  std::string user_;
  PamConversation conversation_;
  pam_conv conv_;
  pam_handle_t* handle_ = nullptr;
  int last_status_ = PAM_SUCCESS;  // for pam_end
  SecretBuffer entry_;             // the entry field, NUL-terminated, for the conversation
  AccountVerdict last_verdict_ = AccountVerdict::kNoMatch;
  std::string last_words_;
};

}  // namespace sentrik::host
