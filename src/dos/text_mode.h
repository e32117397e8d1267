// The screen the lock draws on is 80 x 25 text: found in any other video
// mode (40 columns, graphics, 43 or 50 rows), it is set to text mode 3, or
// 7 on a monochrome display, for the lock, and set back at the end of run.
#pragma once

#include <cstdint>

#include "dos/adapter.h"

namespace sentrik::dos {

struct ModeFound {
  uint8_t mode;
  bool tall;     // text of 43 or 50 rows: the 8 x 8 font
  bool changed;  // the lock set a mode of its own
};

// Sets the lock's text mode where the display is not in one; the mode set
// clears the screen.
ModeFound take_text_mode(const Display& found);
// The mode as found again, where it was changed: cleared, and with its font.
void give_back_mode(const ModeFound& found);

}  // namespace sentrik::dos
