/*
 * Passes each entry to the wrapped check, logs the outcome under a running attempt number and
 * counts the failures, from which the alarm line and the summary are built.
 */
#include "host/checks/attempt_record.h"

#include <syslog.h>

namespace sentrik::host {

namespace {

// The clock time of `when`, with its date when that was not today.
std::string time_of(std::time_t when, std::time_t now) {
  std::tm at{}, today{};
  if (localtime_r(&when, &at) == nullptr || localtime_r(&now, &today) == nullptr) return "?";
  // The day of the year alone would also match the same day of another year.
  const bool same_day = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
  char text[32];
  if (std::strftime(text, sizeof text, same_day ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &at) == 0) return "?";
  return text;
}

}  // namespace

AttemptRecord::AttemptRecord(PasswordCheck& check, RecordSink& sink, std::string who,
                             const std::string& what, WhyFailed why_failed)
    : check_(check), sink_(sink), who_(std::move(who)), why_failed_(std::move(why_failed)) {
  sink_.write(LOG_INFO, who_ + ": locked; " + what + " unlocks");
}

bool AttemptRecord::matches(Text entry_field) {
  const bool matched = check_.matches(entry_field);
  const std::string attempt = who_ + ": attempt " + std::to_string(++attempts_) + ": ";
  if (matched) {
    sink_.write(LOG_INFO, attempt + "unlocked");
    return true;
  }
  // Counted even when why_failed_ has another reason to give, so the summary and the alarm line
  // include entries that could not be checked.
  ++wrong_;
  last_wrong_ = std::time(nullptr);
  // The constructor's default is an empty function, and calling one throws, so it is tested first.
  // The reason is asked only after the check above, since it speaks of the last entry.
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
}

std::optional<std::string> AttemptRecord::summary(std::time_t now) const {
  if (wrong_ == 0) return std::nullopt;
  const std::string at = time_of(last_wrong_, now);
  if (wrong_ == 1) return "sentrik: 1 wrong password while locked, at " + at;
  return "sentrik: " + std::to_string(wrong_) + " wrong passwords while locked, the last at " + at;
}

}  // namespace sentrik::host
