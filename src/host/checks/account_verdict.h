// What PAM's answers mean for the lock. Every path of an authentication is
// a security path: only PAM's explicit success in both steps unlocks.
#pragma once

#include <string>

#include "posix/result.h"

namespace sentrik::host {

enum class AccountVerdict {
  kMatch,
  kMatchMustChange,  // the password was right; the account wants a new one
  kNoMatch,          // a wrong password
  kAccountRefused,   // the password was right, the account is refused (expired, say)
  kCannotCheck,      // PAM could not say (a module failed, the user is unknown...)
};

// `authenticated` is pam_authenticate's status; `account` is pam_acct_mgmt's,
// asked only after a successful authentication.
AccountVerdict account_verdict(int authenticated, int account);

inline bool unlocks(AccountVerdict verdict) {
  return verdict == AccountVerdict::kMatch || verdict == AccountVerdict::kMatchMustChange;
}

// The trial at start, with an entry that cannot be the password: its
// authentication must fail as a wrong password does, after PAM asked for
// it; otherwise no password could ever open the lock, or any would. It asks
// no account step, which follows only an authentication that succeeded; so
// an account that PAM refuses shows only when its right password is typed.
// `words` are PAM's own: its message for the status and what the modules said.
struct TrialAnswers {
  int authenticated;
  bool asked_for_password;
  std::string words;
};
Result<void> trial_verdict(const TrialAnswers& answers);

}  // namespace sentrik::host
