/*
 * Splits a PC attribute into foreground, background and blink, then expresses brightness and
 * background by whatever the terminal's colour count allows.
 */
#include "terminal/cell_style.h"

namespace sentrik::terminal {

namespace {

// PC colour order (blue is 1, red is 4) to the terminal's (red is 1, blue 4).
constexpr int16_t kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kBackground = 0x70;
constexpr uint8_t kLightGrey = 0x07;

}  // namespace

CellStyle cell_style(uint8_t attribute, int terminal_colours) {
  const uint8_t foreground = attribute & 0x0F;
  const uint8_t background = (attribute >> 4) & 0x07;
  CellStyle style{};
  style.blink = (attribute & kBlink) != 0;
  // Compares all four foreground bits, so 0x08, bright black on black, stays visible while 0x11 is
  // hidden.
  style.hidden = foreground == background;
  const bool bright = (foreground & kBright) != 0;
  if (terminal_colours >= 16) {
    // For 0x1E the foreground is 14: entry 6 gives 3, and bright adds 8, making 11; background 1
    // becomes 4.
    style.foreground = static_cast<int16_t>(kTerminalColour[foreground & 7] + (bright ? 8 : 0));
    style.background = kTerminalColour[background];
  } else if (terminal_colours >= 8) {
    style.foreground = kTerminalColour[foreground & 7];
    style.background = kTerminalColour[background];
    style.bold = bright;
  } else {
    style.foreground = -1;
    style.background = -1;
    style.bold = bright;
    style.reverse = background != 0;
  }
  return style;
}

CellStyle blank_style(uint8_t attribute, int terminal_colours) {
  // The mask drops blink and the old foreground: 0x9E becomes 0x17.
  CellStyle style = cell_style((attribute & kBackground) | kLightGrey, terminal_colours);
  style.hidden = true;
  return style;
}

}  // namespace sentrik::terminal
