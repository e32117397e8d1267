/*
 * Wraps a password check so that each entry tried leaves a line in the log, while the check's
 * answer passes through unchanged. Two counts of failures run side by side: one of this run alone,
 * which the alarm's log line gives, and a tally that starts from the earlier runs' and feeds the
 * summary. A listener, where there is one, is told of each failure before its log line is written.
 */
#include "host/checks/attempt_record.h"

#include <syslog.h>

#include <climits>

namespace sentrik::host {

namespace {

// The clock time of `when`, with its date when that was not today.
std::string time_of(std::time_t when, std::time_t now) {
  std::tm at{}, today{};
  if (localtime_r(&when, &at) == nullptr || localtime_r(&now, &today) == nullptr) return "?";
  // The year counts too: 1 January has tm_yday 0 in every year.
  const bool same_day = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
  char text[32];
  if (std::strftime(text, sizeof text, same_day ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &at) == 0) return "?";
  return text;
}

std::string counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Counts stop at their largest value rather than wrap.
void AttemptTally::add_wrong(std::time_t at) {
  if (wrong < INT_MAX) ++wrong;
  // Once set it stays, so a tally carried over from earlier runs keeps their first time.
  if (first_wrong == 0) first_wrong = at;
}

void AttemptTally::add_alarm() {
  if (alarms < INT_MAX) ++alarms;
}

AttemptRecord::AttemptRecord(PasswordCheck& check, RecordSink& sink, std::string who,
                             const std::string& what, WhyFailed why_failed, AttemptTally earlier,
                             AttemptsTold* told)
    : check_(check),
      sink_(sink),
      who_(std::move(who)),
      why_failed_(std::move(why_failed)),
      told_(told),
      tally_(earlier) {
  sink_.write(LOG_INFO, who_ + ": locked; " + what + " unlocks");
}

bool AttemptRecord::matches(Text entry_field) {
  const bool matched = check_.matches(entry_field);
  const std::string attempt = who_ + ": attempt " + std::to_string(++attempts_) + ": ";
  if (matched) {
    sink_.write(LOG_INFO, attempt + "unlocked");
    return true;
  }
  ++wrong_;
  tally_.add_wrong(std::time(nullptr));
  if (told_ != nullptr) told_->wrong_password();
  // Asked after the check, since the reason is that of the last entry; with no callback the
  // failure is logged as a plain wrong password.
  const std::string why = why_failed_ ? why_failed_() : "";
  if (why.empty()) {
    sink_.write(LOG_NOTICE, attempt + "wrong password");
  } else {
    sink_.write(LOG_WARNING, attempt + "not unlocked: " + why);
  }
  return false;
}

void AttemptRecord::alarm_ran() {
  sink_.write(LOG_WARNING, who_ + ": intruder alarm after " + std::to_string(wrong_) + " wrong passwords");
  tally_.add_alarm();
  if (told_ != nullptr) told_->alarm_ran();
}

std::optional<std::string> AttemptRecord::summary(std::time_t now) const {
  if (tally_.wrong == 0) return std::nullopt;  // and so no alarm
  std::string line = "sentrik: " + counted(tally_.wrong, "wrong password", "wrong passwords");
  if (tally_.alarms > 0) line += " and " + counted(tally_.alarms, "alarm", "alarms");
  line += " while locked, ";
  // One wrong password and no alarm give "sentrik: 1 wrong password while locked, at 14:03:12".
  return line + (tally_.wrong == 1 ? "at " : "the first at ") + time_of(tally_.first_wrong, now);
}

}  // namespace sentrik::host
