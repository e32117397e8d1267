#include "host/machine_guard.h"

#include <cstdio>


namespace sentrik::host {

namespace {

constexpr const char* kSysRqOff = "0";
// Only emergencies (level 0) still reach the console, over the notice screen.
constexpr const char* kQuietLogLevel = "1";
// A key held down can switch away between the switch and its lock; so many
// tries show something keeps doing it.
constexpr int kTriesToHoldTheFront = 3;

}  // namespace

void MachineGuard::taken(std::string what, std::function<Result<void>()> give_back) {
  taken_.push_back({std::move(what), std::move(give_back)});
}

Result<void> MachineGuard::take(int previous) {
  previous_ = previous;
  const Result<int> number = free_console();
  if (!number) return failure(number.why());
  Result<OpenConsole> console = OpenConsole::open(*number);
  if (!console) return failure(console.why());
  console_.emplace(std::move(*console));
  taken("the lock's console " + console_device(*number), [this] {
    const int lock_console = console_->number();
    console_->close();
    return release_console(lock_console);
  });

  // Noted before they are taken: each hand-back is harmless where its
  // take-over failed half-way.
  taken("the console in front", [this] { return bring_to_front(*console_, previous_); });
  taken("console switching", [this] { return allow_switching(*console_); });
  Result<void> step = in_front_and_forbidden();
  if (step) step = quieten(kSysRq, kSysRqOff, false);
  if (step) step = quieten(kConsoleLogLevel, kQuietLogLevel, true);
  if (!step) hand_back();
  return step;
}

// Brought to the front, then switching forbidden; and once more if a switch
// came in between.
Result<void> MachineGuard::in_front_and_forbidden() {
  const int number = console_->number();
  for (int attempt = 0; attempt < kTriesToHoldTheFront; ++attempt) {
    if (const Result<void> front = bring_to_front(*console_, number); !front) return front;
    if (const Result<void> forbidden = forbid_switching(*console_); !forbidden) return forbidden;
    const Result<int> active = active_console();
    if (!active) {
      (void)allow_switching(*console_);
      return failure(active.why());
    }
    if (*active == number) return {};
    if (const Result<void> allowed = allow_switching(*console_); !allowed) return allowed;
  }
  return failure("cannot keep " + console_device(number) + " in front: the console keeps being switched");
}

Result<void> MachineGuard::hold() {
  const Result<int> active = active_console();
  if (!active) return failure(active.why());
  if (*active == console_->number()) return forbid_switching(*console_);
  if (const Result<void> allowed = allow_switching(*console_); !allowed) return allowed;
  return in_front_and_forbidden();
}

// Saves `setting`, sets it to `to` (with `only_lower`, only where that is
// lower), and takes note of its hand-back.
Result<void> MachineGuard::quieten(const KernelSetting& setting, const std::string& to, bool only_lower) {
  const Result<std::string> found = read_setting(setting);
  if (!found) return failure(found.why());
  if (only_lower && std::stoul(*found) <= std::stoul(to)) return {};
  if (const Result<void> set = write_setting(setting, to); !set) return set;
  taken(setting.name, [&setting, was = *found] { return write_setting(setting, was); });
  return {};
}

void MachineGuard::hand_back() {
  while (!taken_.empty()) {
    const Taken last = std::move(taken_.back());
    taken_.pop_back();
    if (const Result<void> given = last.give_back(); !given) {
      std::fprintf(stderr, "sentrik: could not give back %s: %s\n", last.what.c_str(), given.why().c_str());
    }
  }
}

}  // namespace sentrik::host
