// What the terminal must offer before the lock takes it: checked without
// writing a byte to it, so that a refusal leaves it untouched.
#pragma once

#include <string>

#include "terminal/result.h"

namespace sentrik::terminal {

constexpr int kMinRows = 24;  // row 25 of the PC screen only ever holds blanks
constexpr int kMinColumns = 80;

// Whether this process's standard input and output can carry the lock, and
// why not.
Result<void> terminal_usable();

// Whether `fd` is a Linux virtual console, and why not.
Result<void> virtual_console(int fd);

}  // namespace sentrik::terminal
