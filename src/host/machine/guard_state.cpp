/*
 * Turns the list of things a guard holds into text, one line for each, such as "sysrq 176", and
 * back, and keeps that text in the state file. One table of names serves both directions, so the
 * parser accepts what the writer produces. Reading is strict: a single line that does not fit
 * fails the whole load, so a caller never gets part of a list.
 */
#include "host/machine/guard_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "host/settings/atomic_file.h"
#include "posix/retry.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

namespace {

constexpr mode_t kStateMode = 0600;
// A handful of short lines; anything longer is no guard's.
constexpr size_t kMaxStateText = 4096;

struct KindName {
  Taken::Kind kind;
  std::string_view name;
  bool has_value;
};
// These names are the file's format: after a renaming, a file that an earlier guard left behind no
// longer parses.
constexpr KindName kKinds[] = {
    {Taken::kLockConsole, "lock-console", true},
    {Taken::kConsoleInFront, "console-in-front", true},
    {Taken::kSwitching, "switching-forbidden", false},
    {Taken::kSysRq, "sysrq", true},
    {Taken::kLogLevel, "console-log-level", true},
};

const KindName& named(Taken::Kind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];  // every kind is in the table
}

Failure damaged(size_t line, const std::string& why) {
  return failure(std::string("the guard's state file ") + kGuardStateFile + " is damaged: line " +
                 std::to_string(line) + " " + why);
}

}  // namespace

std::string state_text(const std::vector<Taken>& taken) {
  std::string text;
  for (const Taken& thing : taken) {
    const KindName& kind = named(thing.kind);
    text += kind.name;
    if (kind.has_value) text += " " + std::to_string(thing.value);
    text += "\n";
  }
  return text;
}

// An empty text gives an empty list, not a failure. Order and repeated kinds are kept as they
// stand.
Result<std::vector<Taken>> parse_state(std::string_view text) {
  std::vector<Taken> taken;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return damaged(number, "is cut short");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const size_t blank = line.find(' ');
    // Without a blank, find() gives npos and the whole line is the name.
    const std::string_view name = line.substr(0, blank);
    const KindName* kind = nullptr;
    for (const KindName& entry : kKinds) {
      if (entry.name == name) kind = &entry;
    }
    if (kind == nullptr) return damaged(number, "names nothing a guard takes");
    Taken thing{kind->kind};
    if (kind->has_value) {
      if (blank == std::string_view::npos) return damaged(number, "has no value");
      const std::string_view digits = line.substr(blank + 1);
      const char* last = digits.data() + digits.size();
      // from_chars skips no leading blanks and reports a number too large for int as an error. It
      // stops at the first character it cannot use, so "17x" is caught by stop falling short of
      // last.
      const auto [stop, error] = std::from_chars(digits.data(), last, thing.value);
      if (digits.empty() || error != std::errc() || stop != last) {
        return damaged(number, "has a value that is not a number");
      }
    } else if (blank != std::string_view::npos) {
      return damaged(number, "has a value it cannot have");
    }
    taken.push_back(thing);
  }
  return taken;
}

Result<void> save_state(const std::vector<Taken>& taken) {
  return write_file_atomically(kGuardStateFile, state_text(taken), kStateMode);
}

Result<std::optional<std::vector<Taken>>> load_state() {
  // O_NOFOLLOW makes a symbolic link at this path an error; what it points to is not read.
  const UniqueFd fd(open(kGuardStateFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
  if (!fd) {
    // No file (nullopt) stays distinct from a file that is there but lists nothing (an empty
    // vector).
    if (errno == ENOENT) return std::optional<std::vector<Taken>>();
    return system_failure(std::string("cannot read the guard's state file ") + kGuardStateFile);
  }
  const std::string path = kGuardStateFile;
  char text[kMaxStateText];
  size_t have = 0;
  for (;;) {
    const ssize_t got = retry_on_signal([&] { return read(fd.get(), text + have, sizeof text - have); });
    if (got < 0) return system_failure("cannot read the guard's state file " + path);
    // A full buffer ends the loop as well, so 4095 bytes is the longest text accepted; at 4096 it
    // could not be told whether more follows.
    if (got == 0 || (have += static_cast<size_t>(got)) == sizeof text) break;
  }
  if (have == sizeof text) return failure("the guard's state file " + path + " is too long to be one");
  Result<std::vector<Taken>> taken = parse_state(std::string_view(text, have));
  if (!taken) return taken.error();
  return std::optional<std::vector<Taken>>(std::move(*taken));
}

Result<void> remove_state() {
  // A file already gone counts as removed, so calling this twice does no harm.
  if (unlink(kGuardStateFile) != 0 && errno != ENOENT) {
    return system_failure(std::string("cannot remove the guard's state file ") + kGuardStateFile);
  }
  return {};
}

}  // namespace sentrik::host
