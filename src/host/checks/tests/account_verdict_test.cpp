// Only PAM's explicit success opens the lock; every other answer, known or
// not, is no match; and the trial at start tells a stack that can check the
// password from one that never could, or that would let anyone in.
#include "host/checks/account_verdict.h"

#include <security/pam_appl.h>
#include <gtest/gtest.h>

namespace sentrik::host {
namespace {

// The first rows hold authentication at success and vary the account step; the rest hold the
// account step at success and vary authentication. The same code can mean different things in the
// two places: PAM_AUTH_ERR is a plain wrong password from authentication but a refused account
// from the second step. 12345 and -1 are no PAM codes and stand for answers the mapping does not
// know, which must not unlock either.
TEST(AccountVerdict, OnlyBothStepsSayingSuccessUnlock) {
  const struct {
    int authenticated;
    int account;
    AccountVerdict verdict;
  } cases[] = {
      {PAM_SUCCESS, PAM_SUCCESS, AccountVerdict::kMatch},
      {PAM_SUCCESS, PAM_NEW_AUTHTOK_REQD, AccountVerdict::kMatchMustChange},
      {PAM_SUCCESS, PAM_ACCT_EXPIRED, AccountVerdict::kAccountRefused},
      {PAM_SUCCESS, PAM_AUTH_ERR, AccountVerdict::kAccountRefused},
      {PAM_SUCCESS, PAM_PERM_DENIED, AccountVerdict::kAccountRefused},
      {PAM_SUCCESS, PAM_USER_UNKNOWN, AccountVerdict::kAccountRefused},
      {PAM_SUCCESS, PAM_SYSTEM_ERR, AccountVerdict::kAccountRefused},
      {PAM_SUCCESS, 12345, AccountVerdict::kAccountRefused},
      {PAM_AUTH_ERR, PAM_SUCCESS, AccountVerdict::kNoMatch},
      {PAM_USER_UNKNOWN, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {PAM_AUTHINFO_UNAVAIL, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {PAM_MAXTRIES, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {PAM_CRED_INSUFFICIENT, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {PAM_CONV_ERR, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {PAM_ABORT, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {PAM_NEW_AUTHTOK_REQD, PAM_SUCCESS, AccountVerdict::kCannotCheck},
      {-1, PAM_SUCCESS, AccountVerdict::kCannotCheck},
  };
  for (const auto& c : cases) {
    const AccountVerdict verdict = account_verdict(c.authenticated, c.account);
    EXPECT_EQ(verdict, c.verdict) << c.authenticated << ", " << c.account;
    // Worked out from the two PAM codes, not from the verdict column, so a wrong verdict in the
    // table cannot excuse a wrong unlock. Only the first two rows expect true;
    // PAM_NEW_AUTHTOK_REQD counts in the account step alone.
    EXPECT_EQ(unlocks(verdict), c.authenticated == PAM_SUCCESS &&
                                    (c.account == PAM_SUCCESS || c.account == PAM_NEW_AUTHTOK_REQD));
  }
}

// Each answer holds PAM's code, whether the hidden prompt came, and PAM's words. The rows also fix
// which of them decides first: success is refused with the same sentence whether or not PAM asked,
// and a module that failed without asking is reported as unable to check, not as never having
// asked. The missing prompt matters only with PAM_AUTH_ERR, which passes once PAM has asked.
TEST(AccountVerdict, TheTrialPassesOnlyAWrongPasswordThatPamAskedFor) {
  const struct {
    const char* name;
    TrialAnswers answers;
    const char* refusal;  // nullptr: the trial passes
  } cases[] = {
      {"wrong password", {PAM_AUTH_ERR, true, "a"}, nullptr},
      {"anything unlocks", {PAM_SUCCESS, false, "Success"},
       "PAM accepted an entry that is not the password (Success): the lock would open with anything"},
      {"anything unlocks, once asked", {PAM_SUCCESS, true, "Success"},
       "PAM accepted an entry that is not the password (Success): the lock would open with anything"},
      {"never asked", {PAM_AUTH_ERR, false, "Authentication failure"},
       "PAM refused without asking for the password (Authentication failure): no password could open the lock"},
      {"a module failed", {PAM_MODULE_UNKNOWN, false, "Module is unknown"},
       "PAM cannot check the password: Module is unknown"},
      {"the user is unknown", {PAM_USER_UNKNOWN, true, "User not known"},
       "PAM cannot check the password: User not known"},
      {"the password must change", {PAM_NEW_AUTHTOK_REQD, true, "x"}, "PAM cannot check the password: x"},
  };
  for (const auto& c : cases) {
    const Result<void> verdict = trial_verdict(c.answers);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(verdict) << c.name << ": " << verdict.why();
    } else {
      EXPECT_FALSE(verdict) << c.name;
      // The whole sentence is compared, unlike a search for a part of it, so PAM's own words must
      // stand in their exact place.
      EXPECT_EQ(verdict.why(), c.refusal) << c.name;
    }
  }
}

}  // namespace
}  // namespace sentrik::host
