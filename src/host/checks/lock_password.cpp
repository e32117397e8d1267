/*
 * Holds the password that opens the lock, either a stored hash or a PAM account, behind one
 * interface, and turns its outcomes into words. The account's password is first tried with PAM
 * and, where pam_unix is loaded, looked up in the shadow entry; only then is a LockPassword built.
 * Later, check() hands out the object that judges entries, and the verdict left by its last check
 * decides what the failure reason and the note after an unlock say.
 */
#include "host/checks/lock_password.h"

#include <syslog.h>

#include <ctime>

#include "host/checks/account_shadow.h"
#include "host/checks/system_log.h"
#include "host/process/who_and_where.h"

namespace sentrik::host {

// Each constructor fills one of the two members, so a null account_ means own_ is set. That no
// longer holds for an account's LockPassword once it is moved from: both are empty then, and it
// must not be asked.
PasswordCheck& LockPassword::check() {
  if (account_) return *account_;
  return *own_;
}

std::string LockPassword::name() const {
  return account_ ? "the account password (PAM service " + std::string(kPamService) + ")"
                  : "the lock password";
}

// Speaks of the latest check only, so ask before the next entry is checked. The own hash needs no
// reason here: when it cannot be computed, matches() throws instead of returning false.
std::string LockPassword::why_last_failed() const {
  if (!account_) return "";
  switch (account_->last_verdict()) {
    case AccountVerdict::kAccountRefused:
      return "the password was right, but PAM refuses the account: " + account_->last_words();
    case AccountVerdict::kCannotCheck:
      return "PAM could not check it: " + account_->last_words();
    default:
      return "";
  }
}

std::string LockPassword::note_after_unlock() const {
  if (!account_ || account_->last_verdict() != AccountVerdict::kMatchMustChange) return "";
  return "the account password was right, but it must be changed (" + account_->last_words() +
         "); change it with: passwd";
}

std::vector<std::string> after_unlock_lines(const AttemptRecord& record, const LockPassword& password, bool quiet) {
  std::vector<std::string> lines;
  // `quiet` drops only the count; the note about a password that must be changed is still told.
  if (const std::optional<std::string> summary = record.summary(std::time(nullptr)); summary && !quiet) {
    lines.push_back(*summary);
  }
  if (const std::string note = password.note_after_unlock(); !note.empty()) lines.push_back("sentrik: " + note);
  return lines;
}

Result<LockPassword> account_lock_password(const std::string& terminal) {
  return account_lock_password(real_user_name(), terminal);
}

Result<LockPassword> account_lock_password(const std::string& user, const std::string& terminal) {
  Result<std::unique_ptr<AccountPassword>> account = AccountPassword::open(user, terminal);
  if (!account) {
    return failure("the account password cannot be checked here (PAM service " + std::string(kPamService) +
                   ", /etc/pam.d/" + kPamService + "): " + account.why());
  }
  // PAM's modules log the trial as any failed authentication (pam_unix: an
  // "authentication failure"): the record says it was the trial.
  SystemLog log;
  // Written before the shadow entry is looked at, so the trial's failure is explained in the log
  // even when the account is refused just below.
  log.write(LOG_INFO, user + (terminal.empty() ? "" : " on " + terminal_label(terminal)) +
                          ": the start-up trial of the account's password, with an entry no one can type, "
                          "failed as it must (not a wrong password)");
  // The trial passes for a password that pam_unix finds locked, and then
  // nothing opens the lock.
  if (pam_unix_loaded()) {
    if (const Result<void> can_open = account_can_open(user); !can_open) return can_open.error();
  }
  return LockPassword(std::move(*account));
}

}  // namespace sentrik::host
