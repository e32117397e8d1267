// How a PC text attribute is drawn on a terminal with a given number of
// colours: 16 or more, 8, or none.
#pragma once

#include <cstdint>

namespace sentrik::terminal {

struct CellStyle {
  int16_t foreground;  // terminal colour numbers; -1 on a terminal without colour
  int16_t background;
  bool bold;     // bright foreground where the terminal has only 8 colours
  bool reverse;  // a non-black background where it has none
  bool blink;
  // Foreground equal to background: the character is drawn as a blank, so
  // hidden text never reaches the terminal.
  bool hidden;
};

CellStyle cell_style(uint8_t attribute, int terminal_colours);

// A cell the terminal shows as a blank (a space, or hidden text) shows only
// its background. It is drawn as the screen's own blank on that background:
// light grey, neither bold nor blinking, like the text around it, so that
// the terminal is sent the blank alone and no change of colours around it.
CellStyle blank_style(uint8_t attribute, int terminal_colours);

}  // namespace sentrik::terminal
