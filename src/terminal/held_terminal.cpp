#include "terminal/held_terminal.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

#include "terminal/terminfo_words.h"
#include "posix/write_all.h"

namespace sentrik::terminal {

Result<HeldTerminal> HeldTerminal::find(int in, int out, const char* type) {
  HeldTerminal terminal;
  terminal.in_ = in;
  terminal.out_ = out;
  if (tcgetattr(in, &terminal.found_) != 0) return system_failure("could not read the terminal's modes");
  termios& held = terminal.held_;
  held = terminal.found_;
  held.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  held.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
  held.c_cc[VMIN] = 1;
  held.c_cc[VTIME] = 0;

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
  // TCSANOW, not TCSAFLUSH: the keys typed meanwhile are the next run's.
  tcsetattr(in_, TCSANOW, &held_);
  write_all(out_, hold_words_);  // a terminal gone has nothing left to hold
}

void HeldTerminal::give_back() const {
  write_all(out_, give_back_words_);
  tcsetattr(in_, TCSANOW, &found_);
}

}  // namespace sentrik::terminal
