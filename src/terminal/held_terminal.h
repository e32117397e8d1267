// A terminal held between the lock runs of a supervisor: the modes it had
// before the first run, and the words that hold it and give it back, read
// from its terminfo entry once, before anything is taken.
#pragma once

#include <string>

#include "posix/result.h"
#include "posix/terminal_modes.h"

namespace sentrik::terminal {

class HeldTerminal {
 public:
  // The terminal read by `in` and written by `out`, of terminfo type `type`
  // (nullptr: $TERM); or why it cannot be held.
  static Result<HeldTerminal> find(int in, int out, const char* type = nullptr);

  // What the terminal was set to before any run: the runs read their
  // typed-ahead keys by them, and the last one gives them back.
  const termios& found_modes() const { return modes_.found(); }

  // After a run that gave nothing back: raw and unechoed, on the lock's own
  // (alternate) screen, blank, the cursor hidden. What was typed stays
  // unread, for the next run.
  void hold() const;
  // The very end: the modes as found, the cursor shown, the normal screen.
  void give_back() const;

 private:
  explicit HeldTerminal(const TerminalModes& modes) : modes_(modes) {}

  TerminalModes modes_;
  int out_ = -1;
  std::string hold_words_;
  std::string give_back_words_;
};

}  // namespace sentrik::terminal
