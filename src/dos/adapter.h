// What the BIOS says about the display: the adapter, the text mode and page.
#pragma once

#include <cstdint>

#include "dos/retrace_rule.h"

namespace sentrik::dos {

constexpr uint8_t kMonochromeMode = 7;  // the BIOS's monochrome text mode, 80 x 25

struct Display {
  Adapter adapter;
  uint8_t mode;       // BIOS video mode
  uint8_t columns;
  bool tall;          // over 25 rows (EGA and VGA say so; the others have 25)
  uint8_t page;       // the active display page
  uint16_t segment;   // of video memory: B000h in mode 7, else B800h
  uint16_t page_offset;
  uint16_t status_port;  // 3BAh or 3DAh: bit 0 is set in retrace
  uint8_t vertical_retrace_bit;  // of the status port, 0 on a monochrome card
};

Display find_display();

// 80 x 25 text the lock can draw on: modes 2, 3 and 7 at 25 rows.
bool is_lock_screen(const Display& display);

// A colour text mode on an adapter whose palette can be set.
bool has_programmable_palette(const Display& display);

}  // namespace sentrik::dos
