// The record of one lock run: every entry checked, told to the system log as
// it happens (its number and verdict, never its text nor its length), the
// alarm and the unlock, and the count of wrong passwords and alarms for the
// line after an unlock, the runs before this one's under a supervisor
// included. It wraps the check the lock is given, which reports only
// matched or not.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "host/checks/system_log.h"
#include "lock/password_check.h"

namespace sentrik::host {

// The wrong passwords and alarms since the lock began: under a supervisor,
// of every run it started.
struct AttemptTally {
  int wrong = 0;
  int alarms = 0;
  std::time_t first_wrong = 0;  // 0 while there is none

  void add_wrong(std::time_t at);
  void add_alarm();
};

// Told of each wrong password and alarm as it happens, by the run that
// saw it, so that a run killed later has still told its own.
class AttemptsTold {
 public:
  virtual void wrong_password() = 0;
  virtual void alarm_ran() = 0;

 protected:
  ~AttemptsTold() = default;
};

class AttemptRecord final : public PasswordCheck {
 public:
  // Why the last entry that did not match was no plain wrong password; ""
  // when it was one.
  using WhyFailed = std::function<std::string()>;

  // `who` names the user and terminal ("ann on pts/3"), `what` the password
  // that unlocks; `earlier` is what the runs before this one saw, and
  // `told`, if any, hears of each wrong password and alarm. The start of the
  // lock is recorded at once.
  AttemptRecord(PasswordCheck& check, RecordSink& sink, std::string who, const std::string& what,
                WhyFailed why_failed = {}, AttemptTally earlier = {}, AttemptsTold* told = nullptr);

  bool matches(Text entry_field) override;
  // The run ended in the intruder alarm.
  void alarm_ran();

  // Of this run alone.
  int wrong() const { return wrong_; }
  // Of this run and the earlier ones: "sentrik: 7 wrong passwords and 1
  // alarm while locked, the first at 14:03:12", or nothing when there were
  // none.
  std::optional<std::string> summary(std::time_t now) const;

 private:
  PasswordCheck& check_;
  RecordSink& sink_;
  std::string who_;
  WhyFailed why_failed_;
  AttemptsTold* told_;
  int attempts_ = 0;
  int wrong_ = 0;
  AttemptTally tally_;
};

}  // namespace sentrik::host
