/*
 * Maps the two PAM statuses to a verdict, the authentication first, so that the account status
 * counts only after PAM_SUCCESS. The trial turns this round: there only PAM_AUTH_ERR, given after
 * a password prompt, passes.
 */
#include "host/checks/account_verdict.h"

#include <security/pam_appl.h>

namespace sentrik::host {

AccountVerdict account_verdict(int authenticated, int account) {
  if (authenticated == PAM_AUTH_ERR) return AccountVerdict::kNoMatch;
  if (authenticated != PAM_SUCCESS) return AccountVerdict::kCannotCheck;
  if (account == PAM_SUCCESS) return AccountVerdict::kMatch;
  if (account == PAM_NEW_AUTHTOK_REQD) return AccountVerdict::kMatchMustChange;
  return AccountVerdict::kAccountRefused;
}

Result<void> trial_verdict(const TrialAnswers& answers) {
  if (answers.authenticated == PAM_SUCCESS) {
    return failure("PAM accepted an entry that is not the password (" + answers.words +
                   "): the lock would open with anything");
  }
  if (answers.authenticated != PAM_AUTH_ERR) {
    return failure("PAM cannot check the password: " + answers.words);
  }
  // Only PAM_AUTH_ERR gets this far, and a stack that denies everyone gives it too; the missing
  // prompt tells the two apart.
  if (!answers.asked_for_password) {
    return failure("PAM refused without asking for the password (" + answers.words +
                   "): no password could open the lock");
  }
  return {};
}

}  // namespace sentrik::host
