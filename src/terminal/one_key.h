// The terminal set, for as long as this lives, to give each key as it is
// typed, as a lock holds it: unechoed, and Ctrl+C, Ctrl+\ and Ctrl+Z keys
// like any other. What
// was typed before is dropped, so that only a key pressed now counts. Then
// the terminal's modes are set back as they were found.
#pragma once

#include <optional>

#include "posix/terminal_modes.h"

namespace sentrik::terminal {

class OneKeyAtATime {
 public:
  explicit OneKeyAtATime(int fd);
  ~OneKeyAtATime();
  OneKeyAtATime(const OneKeyAtATime&) = delete;
  OneKeyAtATime& operator=(const OneKeyAtATime&) = delete;

  // Whether the modes could be set.
  explicit operator bool() const { return set_; }

 private:
  std::optional<TerminalModes> modes_;
  bool set_ = false;
};

}  // namespace sentrik::terminal
