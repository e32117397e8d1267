#include "host/checks/account_password.h"

#include <cstring>

#include "console/entry_line.h"
#include "host/checks/password_rules.h"

namespace sentrik::host {

namespace {

// Passed to every step: an empty password never opens the lock, whatever
// the modules' own options say (Debian's pam_unix has nullok).
constexpr int kFlags = PAM_DISALLOW_NULL_AUTHTOK;

// Called by libpam instead of sleeping after a failure: the lock's own beep
// and notice pace the attempts, and the beep follows the verdict at once.
void no_fail_delay(int /*status*/, unsigned /*microseconds*/, void* /*data*/) {}

}  // namespace

Result<std::unique_ptr<AccountPassword>> AccountPassword::open(const std::string& user,
                                                               const std::string& terminal) {
  const Result<const PamLibrary*> pam = pam_library();
  if (!pam) return pam.error();
  std::unique_ptr<AccountPassword> password(new AccountPassword(**pam, user));
  if (Result<void> started = password->start(terminal); !started) return started.error();
  if (Result<void> tried = password->trial(); !tried) return tried.error();
  // The checks on a handle of their own: pam_unix logs only a handle's first
  // failure by itself (the others as a count at its end), which would be the
  // trial's, and the first wrong password at the lock would leave no line.
  password->pam_.pam_end(password->handle_, password->last_status_);
  password->handle_ = nullptr;
  password->last_status_ = PAM_SUCCESS;
  if (Result<void> started = password->start(terminal); !started) return started.error();
  return password;
}

AccountPassword::AccountPassword(const PamLibrary& pam, std::string user)
    : pam_(pam),
      user_(std::move(user)), conv_(conversation_.conversation()), entry_(EntryLine::kMaxEntry + 1) {}

AccountPassword::~AccountPassword() {
  if (handle_ != nullptr) pam_.pam_end(handle_, last_status_);
}

std::string AccountPassword::words(int status) {
  const std::string said = conversation_.take_messages();
  return std::string(pam_.pam_strerror(handle_, status)) + (said.empty() ? "" : ": " + said);
}

Result<void> AccountPassword::start(const std::string& terminal) {
  const int started = pam_.pam_start(kPamService, user_.c_str(), &conv_, &handle_);
  if (started != PAM_SUCCESS) {
    handle_ = nullptr;  // pam_start leaves no handle to end
    return failure(std::string("PAM could not start: ") + pam_.pam_strerror(nullptr, started));
  }
  const struct {
    int item;
    const void* value;
    const char* name;
  } items[] = {
      {PAM_TTY, terminal.c_str(), "the terminal"},
      {PAM_RUSER, user_.c_str(), "the user"},
      {PAM_FAIL_DELAY, reinterpret_cast<const void*>(&no_fail_delay), "the failure delay"},
  };
  for (const auto& item : items) {
    if (item.item == PAM_TTY && terminal.empty()) continue;  // none to name
    if (const int set = pam_.pam_set_item(handle_, item.item, item.value); set != PAM_SUCCESS) {
      last_status_ = set;
      return failure(std::string("PAM could not take ") + item.name + ": " + pam_.pam_strerror(handle_, set));
    }
  }
  return {};
}

int AccountPassword::authenticate(const char* entry) {
  conversation_.answer_with(entry);
  // libpam wipes and drops its copy of the answer when this returns.
  const int status = pam_.pam_authenticate(handle_, kFlags);
  conversation_.stop_answering();
  return last_status_ = status;
}

int AccountPassword::account() { return last_status_ = pam_.pam_acct_mgmt(handle_, kFlags); }

Result<void> AccountPassword::trial() {
  // The authentication alone: it fails, and the account step after a failed
  // one would be taken for the end of a login by modules such as
  // pam_faillock, which then clear the account's count of failures.
  TrialAnswers answers{};
  answers.authenticated = authenticate(kUntypableEntry);
  answers.asked_for_password = conversation_.asked_for_password();
  answers.words = words(answers.authenticated);
  return trial_verdict(answers);
}

AccountVerdict AccountPassword::check(Text entry_field) {
  // An empty field is no password (see kFlags), and PAM is not asked: a
  // module that ignores the flag cannot open the lock with it.
  if (entry_field.length == 0 || entry_field.length >= entry_.capacity()) {
    last_words_.clear();
    return last_verdict_ = AccountVerdict::kNoMatch;
  }
  std::memcpy(entry_.data(), entry_field.chars, entry_field.length);
  entry_.data()[entry_field.length] = '\0';
  const int authenticated = authenticate(entry_.data());
  entry_.wipe();
  last_words_ = words(authenticated);
  int account_status = PAM_AUTH_ERR;  // not asked: no authentication
  if (authenticated == PAM_SUCCESS) {
    account_status = account();
    last_words_ = words(account_status);
  }
  return last_verdict_ = account_verdict(authenticated, account_status);
}

}  // namespace sentrik::host
