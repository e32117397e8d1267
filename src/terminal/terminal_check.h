// What the terminal must offer before the lock takes it: checked without
// writing a byte to it, so that a refusal leaves it untouched.
#pragma once

#include <string>

#include "posix/result.h"

namespace sentrik::terminal {

constexpr int kMinRows = 24;  // row 25 of the PC screen only ever holds blanks
constexpr int kMinColumns = 80;

// Whether the lock's screen fits a terminal of this size.
constexpr bool big_enough(int width, int height) { return width >= kMinColumns && height >= kMinRows; }

// The size the kernel has for the terminal `fd` (a resized window sets it),
// or nothing when it has none.
struct WindowSize {
  int width;   // columns
  int height;  // rows
};
Result<WindowSize> window_size(int fd);

// Whether to refuse a terminal smaller than the lock's screen. A supervised
// lock does not: its runs wait on a blank screen until the size is back.
enum class SizeCheck { kRefuseSmall, kAnySize };

// Whether this process's standard input and output can carry the lock, and
// why not.
Result<void> terminal_usable(SizeCheck size = SizeCheck::kRefuseSmall);

// Whether this process is in the foreground of the terminal on standard
// input: a lock started in the background (with &) would draw while the
// shell reads what is typed.
Result<void> in_the_foreground();

// Whether this process is a job that a shell with job control started in
// the terminal's foreground: the leader of the terminal's foreground
// process group, which is not the session's own. A command typed at an
// interactive shell's prompt is one; a program that something else started
// is not: tmux's lock-command (in the tmux client's group), GNU screen's
// lock program (in its attacher's), a script's command (in the script's),
// a session's first program (ssh host sentrik, a terminal's own command).
bool a_job_at_the_prompt();

// The number of the Linux virtual console in front, asked through `fd`; or,
// when `fd` is no virtual console, the system's reason (strerror alone),
// for the caller to say what it asked.
Result<int> console_in_front(int fd);

// Whether `fd` is a Linux virtual console, and why not.
Result<void> virtual_console(int fd);

}  // namespace sentrik::terminal
