#include "terminal/held_terminal.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

#include "terminal/terminfo_words.h"
#include "posix/write_all.h"

namespace sentrik::terminal {

Result<HeldTerminal> HeldTerminal::find(int in, int out, const char* type) {
  const Result<TerminalModes> modes = TerminalModes::read(in);
  if (!modes) return modes.error();
  HeldTerminal terminal(*modes);
  terminal.out_ = out;

  int error = 0;
  if (setupterm(type, out, &error) != OK) {
    const char* name = type != nullptr ? type : std::getenv("TERM");
    return failure(std::string("the terminal type ") + (name != nullptr ? name : "(unset)") +
                   " is not known here (no terminfo entry)");
  }
  // CAN first: a run killed in the middle of an escape sequence left it unfinished.
  terminal.hold_words_ = kCancel + terminfo_string("sgr0") + terminfo_string("smcup") + terminfo_string("civis") +
                         terminfo_string("clear");
  terminal.give_back_words_ = give_back_words();
  del_curterm(cur_term);
  return terminal;
}

void HeldTerminal::hold() const {
  // The keys typed meanwhile are the next run's.
  modes_.hold(TypedAhead::kKept);
  write_all(out_, hold_words_);  // a terminal gone has nothing left to hold
}

void HeldTerminal::give_back() const {
  write_all(out_, give_back_words_);
  modes_.give_back(TypedAhead::kKept);
}

}  // namespace sentrik::terminal
