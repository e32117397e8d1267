#include "host/machine/machine_guard.h"

#include <syslog.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "host/checks/system_log.h"
#include "host/process/who_and_where.h"

namespace sentrik::host {

namespace {

constexpr int kSysRqOff = 0;
// Only emergencies (level 0) still reach the console, over the notice screen.
constexpr int kQuietLogLevel = 1;
// A key held down can switch away between the switch and its lock; so many
// tries show something keeps doing it.
constexpr int kTriesToHoldTheFront = 3;

const KernelSetting& setting_of(Taken::Kind kind) { return kind == Taken::kSysRq ? kSysRq : kConsoleLogLevel; }

// What the guard holds a setting at, found at `thing.value`: SysRq off, the
// log level lowered to the quiet one where it was higher.
int held_at(const Taken& thing) {
  return thing.kind == Taken::kSysRq ? kSysRqOff : std::min(thing.value, kQuietLogLevel);
}

}  // namespace

std::string what_was_taken(const Taken& thing) {
  switch (thing.kind) {
    case Taken::kLockConsole:
      return "the lock's console " + console_device(thing.value);
    case Taken::kConsoleInFront:
      return "the console in front (" + console_device(thing.value) + ")";
    case Taken::kSwitching:
      return "console switching";
    case Taken::kSysRq:
    case Taken::kLogLevel:
      return std::string(setting_of(thing.kind).name) + " (" + std::to_string(thing.value) + ")";
  }
  return "";
}

Result<void> give_back(const Taken& thing) {
  switch (thing.kind) {
    case Taken::kLockConsole:
      return release_console(thing.value);
    case Taken::kConsoleInFront:
      return bring_to_front(thing.value);
    case Taken::kSwitching:
      return allow_switching();
    case Taken::kSysRq:
    case Taken::kLogLevel:
      return write_setting(setting_of(thing.kind), std::to_string(thing.value));
  }
  return {};
}

GivenBack give_back_all(std::vector<Taken>& taken, const std::function<void(const Taken&)>& before_each) {
  GivenBack given;
  const auto say = [](const std::string& line) { std::fprintf(stderr, "sentrik: %s\n", line.c_str()); };
  while (!taken.empty()) {
    const Taken last = taken.back();
    before_each(last);
    if (const Result<void> back = give_back(last); back) {
      given.what += (given.what.empty() ? "" : ", ") + what_was_taken(last);
    } else {
      given.all = false;
      say("could not give back " + what_was_taken(last) + ": " + back.why());
    }
    taken.pop_back();
    if (const Result<void> saved = save_state(taken); !saved) say(saved.why());
  }
  if (const Result<void> removed = remove_state(); !removed) say(removed.why());
  return given;
}

Result<void> MachineGuard::note(Taken thing) {
  taken_.push_back(thing);
  return save_state(taken_);
}

void MachineGuard::forget(Taken::Kind kind) {
  taken_.erase(std::remove_if(taken_.begin(), taken_.end(), [kind](const Taken& thing) { return thing.kind == kind; }),
               taken_.end());
  if (const Result<void> saved = save_state(taken_); !saved) std::fprintf(stderr, "sentrik: %s\n", saved.why().c_str());
}

bool MachineGuard::noted(Taken::Kind kind) const {
  return std::any_of(taken_.begin(), taken_.end(), [kind](const Taken& thing) { return thing.kind == kind; });
}

Result<void> MachineGuard::take(int previous) {
  // The state file first: a guard that cannot keep one refuses before it
  // takes anything.
  if (const Result<void> saved = save_state(taken_); !saved) return saved;
  state_saved_ = true;
  const auto steps = [&]() -> Result<void> {
    const Result<int> number = free_console();
    if (!number) return number.error();
    if (const Result<void> noted = note({Taken::kLockConsole, *number}); !noted) return noted;
    Result<OpenConsole> console = OpenConsole::open(*number);
    if (!console) return console.error();
    console_.emplace(std::move(*console));
    // Before it comes to the front: from the first key, nothing typed shows.
    if (const Result<void> hidden = hide_typing(*console_); !hidden) return hidden;
    if (const Result<void> noted = note({Taken::kConsoleInFront, previous}); !noted) return noted;
    if (const Result<void> front = in_front_and_forbidden(); !front) return front;
    if (const Result<void> off = quieten(Taken::kSysRq); !off) return off;
    warn_if_sysrq_stays_on();
    return quieten(Taken::kLogLevel);
  };
  const Result<void> taken = steps();
  if (!taken) hand_back();
  return taken;
}

// Brought to the front, then switching forbidden; and once more if a switch
// came in between. A console that does not come to the front leaves
// switching as it was: another program may be holding it.
Result<void> MachineGuard::in_front_and_forbidden() {
  const int number = console_->number();
  for (int attempt = 0; attempt < kTriesToHoldTheFront; ++attempt) {
    if (const Result<void> front = bring_to_front(number); !front) return front;
    if (!noted(Taken::kSwitching)) {
      if (const Result<void> noted = note({Taken::kSwitching}); !noted) return noted;
    }
    if (const Result<void> forbidden = forbid_switching(); !forbidden) return forbidden;
    const Result<int> active = active_console();
    if (active && *active == number) return {};
    if (const Result<void> allowed = allow_switching(); !allowed) return allowed;
    forget(Taken::kSwitching);
    if (!active) return active.error();
  }
  return failure("cannot keep " + console_device(number) + " in front: the console keeps being switched");
}

Result<void> MachineGuard::hold() {
  const Result<void> front = back_in_front();
  const Result<void> hidden = hide_typing(*console_);
  const Result<void> quiet = still_quiet();
  return !front ? front : !hidden ? hidden : quiet;
}

Result<void> MachineGuard::back_in_front() {
  const Result<int> active = active_console();
  if (!active) return active.error();
  if (*active == console_->number()) return forbid_switching();
  // Switching was allowed again from outside, and the front taken: it is
  // allowed here too, for the lock's console to come back.
  if (const Result<void> allowed = allow_switching(); !allowed) return allowed;
  forget(Taken::kSwitching);
  return in_front_and_forbidden();
}

// Notes the setting as found, and sets it as the guard holds it.
Result<void> MachineGuard::quieten(Taken::Kind kind) {
  const KernelSetting& setting = setting_of(kind);
  const Result<std::string> found = read_setting(setting);
  if (!found) return found.error();
  Taken thing{kind};
  const char* end = found->data() + found->size();
  if (const auto [stop, error] = std::from_chars(found->data(), end, thing.value);
      error != std::errc() || stop != end) {
    return failure(std::string(setting.name) + " (" + setting.path + ") holds a number too large: " + *found);
  }
  if (const Result<void> noted = note(thing); !noted) return noted;
  return write_setting(setting, std::to_string(held_at(thing)));
}

// SysRq+E and +I set the log level to show every message, and root may
// change either: set again as held.
Result<void> MachineGuard::still_quiet() const {
  Result<void> quiet;
  for (const Taken& thing : taken_) {
    if (thing.kind != Taken::kSysRq && thing.kind != Taken::kLogLevel) continue;
    const std::string held = std::to_string(held_at(thing));
    const Result<std::string> now = read_setting(setting_of(thing.kind));
    Result<void> set;
    if (!now) {
      set = now.error();
    } else if (*now != held) {
      set = write_setting(setting_of(thing.kind), held);
    }
    if (!set && quiet) quiet = set;
  }
  return quiet;
}

// A kernel booted with sysrq_always_enabled reads 1 whatever was written:
// Alt+SysRq then still works at the locked console.
void MachineGuard::warn_if_sysrq_stays_on() const {
  const Result<std::string> now = read_setting(kSysRq);
  if (now && *now == std::to_string(kSysRqOff)) return;
  const std::string why =
      now ? "SysRq stays on (" + std::string(kSysRq.path) + " reads " + *now +
                " after 0 was written: the kernel was booted with sysrq_always_enabled), so Alt+SysRq's "
                "commands work at the locked console, among them SysRq+I, which kills the guard"
          : "cannot tell whether SysRq is off: " + now.why();
  std::fprintf(stderr, "sentrik: %s\n", why.c_str());
  SystemLog log;
  log.write(LOG_WARNING, "the machine lock on " + terminal_label(console_device(console_->number())) + ": " + why);
}

void MachineGuard::hand_back() {
  if (!state_saved_) return;
  state_saved_ = false;
  // The lock's console is released once nothing here holds it open.
  (void)give_back_all(taken_, [this](const Taken& thing) {
    if (thing.kind == Taken::kLockConsole) console_.reset();
  });
}

}  // namespace sentrik::host
