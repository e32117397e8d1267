// What the terminal must offer before the lock takes it: checked without
// writing a byte to it, so that a refusal leaves it untouched.
#pragma once

#include <optional>
#include <string>

namespace sentrik::terminal {

constexpr int kMinRows = 24;  // row 25 of the PC screen only ever holds blanks
constexpr int kMinColumns = 80;

// Why this process's standard input and output cannot carry the lock, or
// nothing when they can.
std::optional<std::string> terminal_unusable();

}  // namespace sentrik::terminal
