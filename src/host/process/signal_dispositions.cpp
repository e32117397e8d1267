/*
 * Sets signal actions and remembers what each replaced, so that restore can put them all back.
 */
#include "host/process/signal_dispositions.h"

#include <string>

namespace sentrik::host {

struct sigaction disposition(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  return action;
}

Result<void> SignalDispositions::set(int number, const struct sigaction& action) {
  struct sigaction found {};
  if (sigaction(number, &action, &found) != 0) {
    return system_failure("could not set signal " + std::to_string(number));
  }
  // Recorded only after the change succeeded, so restore leaves a signal that could not be set
  // alone.
  found_.emplace_back(number, found);
  return {};
}

void SignalDispositions::restore() {
  // Newest first: a signal set twice ends with the action found before the first change.
  for (auto it = found_.rbegin(); it != found_.rend(); ++it) sigaction(it->first, &it->second, nullptr);
  found_.clear();
}

}  // namespace sentrik::host
