/*
 * Turns the list of what the guard has taken into lines of text and back, and keeps that text in
 * one file. A single table gives both directions the spelling of each kind and whether it carries
 * a value; its ranges are checked on reading only. Saving passes the text to an atomic write,
 * while loading opens and checks the file, reads it within a size limit and has it parsed,
 * refusing the whole text at the first bad line. List order is file order.
 */
#include "host/machine/guard_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <charconv>

#include "host/settings/atomic_file.h"
#include "posix/checked_file.h"

namespace sentrik::host {

namespace {

constexpr mode_t kStateMode = 0600;
// A handful of short lines; anything longer is no guard's.
constexpr size_t kMaxStateText = 4096;

// What the kernel takes back for each: a virtual console 1 to 63, SysRq's
// 0 (off), 1 (all) or a mask of its functions below 512, a log level 0 to
// 15. A value outside is no guard's: written back, -5 turns SysRq nearly
// all on.
constexpr int kFirstConsole = 1;
constexpr int kLastConsole = 63;
constexpr int kLastSysRq = 511;
constexpr int kLastLogLevel = 15;

// The bounds are inclusive and are read only when has_value is set.
struct KindName {
  Taken::Kind kind;
  std::string_view name;
  bool has_value;
  int lowest, highest;
};
// The names are the file's format: after a change, a file written under the old name is refused. A
// new kind needs a row here, or it would be written as lock-console.
constexpr KindName kKinds[] = {
    {Taken::kLockConsole, "lock-console", true, kFirstConsole, kLastConsole},
    {Taken::kConsoleInFront, "console-in-front", true, kFirstConsole, kLastConsole},
    {Taken::kSwitching, "switching-forbidden", false, 0, 0},
    {Taken::kSysRq, "sysrq", true, 0, kLastSysRq},
    {Taken::kLogLevel, "console-log-level", true, 0, kLastLogLevel},
};

const KindName& named(Taken::Kind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];  // every kind is in the table
}

Failure damaged(const char* path, size_t line, const std::string& why) {
  return failure(std::string("the guard's state file ") + path + " is damaged: line " +
                 std::to_string(line) + " " + why);
}

}  // namespace

// Lock console 8 and then switching give "lock-console 8\nswitching-forbidden\n". An empty list
// gives empty text, which parses back to an empty list.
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

Result<std::vector<Taken>> parse_state(std::string_view text, const char* path) {
  std::vector<Taken> taken;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    // Without this, "sysrq 176" cut to "sysrq 17" would pass as a valid value.
    if (end == std::string_view::npos) return damaged(path, number, "is cut short");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const size_t blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    const KindName* kind = nullptr;
    for (const KindName& entry : kKinds) {
      if (entry.name == name) kind = &entry;
    }
    if (kind == nullptr) return damaged(path, number, "names nothing a guard takes");
    Taken thing{kind->kind};
    if (kind->has_value) {
      if (blank == std::string_view::npos) return damaged(path, number, "has no value");
      const std::string_view digits = line.substr(blank + 1);
      const char* last = digits.data() + digits.size();
      // from_chars skips no blanks and takes no plus sign, so a second blank is refused here, as
      // are "1x" and a number too big for int. A minus is accepted: -5 gets through to the range
      // check.
      const auto [stop, error] = std::from_chars(digits.data(), last, thing.value);
      if (digits.empty() || error != std::errc() || stop != last) {
        return damaged(path, number, "has a value that is not a number");
      }
      if (thing.value < kind->lowest || thing.value > kind->highest) {
        return damaged(path, number,
                       "has " + std::string(name) + " " + std::to_string(thing.value) +
                           ", which the kernel does not take (" + std::to_string(kind->lowest) + " to " +
                           std::to_string(kind->highest) + ")");
      }
    } else if (blank != std::string_view::npos) {
      return damaged(path, number, "has a value it cannot have");
    }
    taken.push_back(thing);
  }
  return taken;
}

Result<void> save_state(const std::vector<Taken>& taken) {
  return write_file_atomically(kGuardStateFile, state_text(taken), kStateMode);
}

Result<std::optional<std::vector<Taken>>> load_state(const char* path) {
  const std::string what = std::string("the guard's state file ") + path;
  // Opened without blocking and checked: a FIFO left there waits for no writer.
  const Result<std::optional<CheckedFile>> file = open_checked(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW, kMaxStateText, what);
  if (!file) return file.error();
  // No file is a success holding nullopt, distinct from an empty file, which gives an empty list.
  if (!*file) return std::optional<std::vector<Taken>>();
  const Result<std::string> text = read_checked(**file, kMaxStateText, what);
  if (!text) return text.error();
  Result<std::vector<Taken>> taken = parse_state(*text, path);
  if (!taken) return taken.error();
  return std::optional<std::vector<Taken>>(std::move(*taken));
}

Result<void> remove_state() {
  // A file already gone counts as removed, so a repeated call succeeds.
  if (unlink(kGuardStateFile) != 0 && errno != ENOENT) {
    return system_failure(std::string("cannot remove the guard's state file ") + kGuardStateFile);
  }
  return {};
}

}  // namespace sentrik::host
