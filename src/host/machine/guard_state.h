// What the machine guard of --machine has taken, as data, and the file under
// /run that holds it while the guard holds the machine: a guard killed
// outright gives nothing back, and `sentrik --machine --release` gives back
// what its file says. Each thing is noted before it is taken and dropped once
// given back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/result.h"

namespace sentrik::host {

constexpr const char* kGuardStateFile = "/run/sentrik-machine.state";

struct Taken {
  enum Kind { kLockConsole, kConsoleInFront, kSwitching, kSysRq, kLogLevel } kind;
  // The lock's console, the console that was in front (its number), or a
  // setting's value as found; nothing for switching.
  int value = 0;
};
inline bool operator==(const Taken& a, const Taken& b) { return a.kind == b.kind && a.value == b.value; }

// One line each, in the order taken; and back, or why the text is not that.
std::string state_text(const std::vector<Taken>& taken);
// Each value is one the kernel takes. `path` names the file in a refusal.
Result<std::vector<Taken>> parse_state(std::string_view text, const char* path = kGuardStateFile);

// The file written whole, or not at all.
Result<void> save_state(const std::vector<Taken>& taken);
// What the file holds; nullopt when there is no file. Anything but a
// regular file of a few lines is refused at once.
Result<std::optional<std::vector<Taken>>> load_state(const char* path = kGuardStateFile);
Result<void> remove_state();

}  // namespace sentrik::host
