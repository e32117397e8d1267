// The terminal's line settings as the --until-match parent found them,
// before any lock run: a run killed outright (SIGKILL) leaves its raw modes
// behind, and the next run would take those for the caller's and give them
// back at its end. Only these flags are kept: nothing drawn, nothing typed.
#pragma once

#include <termios.h>

namespace sentrik::host {

class LineSettings {
 public:
  // Reads them from standard input; nothing when it is no terminal.
  LineSettings();
  // Sets them again, after a run that could not.
  void set_again() const;

 private:
  termios found_{};
  bool valid_ = false;
};

}  // namespace sentrik::host
