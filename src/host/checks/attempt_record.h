// The record of one lock run: every entry checked, told to the system log as
// it happens (its number and verdict, never its text nor its length), the
// alarm and the unlock, and the count of wrong passwords for the line after
// an unlock. It wraps the check the lock is given, which reports only
// matched or not.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "host/checks/system_log.h"
#include "lock/password_check.h"

namespace sentrik::host {

class AttemptRecord final : public PasswordCheck {
 public:
  // Why the last entry that did not match was no plain wrong password; ""
  // when it was one.
  using WhyFailed = std::function<std::string()>;

  // `who` names the user and terminal ("ann on pts/3"), `what` the password
  // that unlocks. The start of the lock is recorded at once.
  AttemptRecord(PasswordCheck& check, RecordSink& sink, std::string who, const std::string& what,
                WhyFailed why_failed = {});

  bool matches(Text entry_field) override;
  // The run ended in the intruder alarm.
  void alarm_ran();

  int wrong() const { return wrong_; }
  // "sentrik: 2 wrong passwords while locked, the last at 14:03:12", or
  // nothing when there were none.
  std::optional<std::string> summary(std::time_t now) const;

 private:
  PasswordCheck& check_;
  RecordSink& sink_;
  std::string who_;
  WhyFailed why_failed_;
  int attempts_ = 0;
  int wrong_ = 0;
  std::time_t last_wrong_ = 0;
};

}  // namespace sentrik::host
