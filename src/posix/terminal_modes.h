// A terminal's modes (termios), read and set in one place: as found when
// first read, raw and unechoed as a lock holds the terminal, unechoed lines
// for a hidden entry, and given back as found on every way out. Setting and
// giving back call nothing but tcsetattr(3), so that a signal handler or a
// process dying of a fault may do them.
#pragma once

#include <termios.h>

#include "posix/result.h"

namespace sentrik {

// Whether the bytes typed and not yet read stay, for whoever reads next, or
// are dropped with the change, so that only what is typed after it counts.
enum class TypedAhead { kKept, kDropped };

class TerminalModes {
 public:
  // The terminal read by `fd`, with the modes it has now; or why they
  // cannot be read.
  static Result<TerminalModes> read(int fd);
  // The terminal read by `fd`, with modes found earlier (by a supervisor,
  // before the run that takes it).
  TerminalModes(int fd, const termios& found);

  const termios& found() const { return found_; }
  // Whether the terminal echoes what is typed now, whoever set it so.
  bool echoing() const;

  // Raw and unechoed, as a lock holds it: every byte read as it is typed,
  // none taken as a line's end, a signal or flow control. The output as
  // found. False, with errno, when the terminal would not take them.
  bool hold(TypedAhead typed) const { return set(held_, typed); }
  // Lines as found, not echoed but for their newline: a hidden entry.
  bool hide_echo(TypedAhead typed) const { return set(hidden_, typed); }
  // The modes as found.
  bool give_back(TypedAhead typed) const { return set(found_, typed); }

 private:
  bool set(const termios& modes, TypedAhead typed) const;

  int fd_;
  termios found_;
  termios held_;
  termios hidden_;
};

}  // namespace sentrik
