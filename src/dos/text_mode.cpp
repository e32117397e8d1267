#include "dos/text_mode.h"

#include "dos/bios.h"

namespace sentrik::dos {

namespace {
constexpr uint16_t kEquipment = 0x10;  // in the BIOS data area: bits 4-5 the display
constexpr uint8_t kMonochromeDisplay = 0x30;
constexpr uint8_t kColourTextMode = 3;  // 80 x 25, 16 colours

void set_mode(uint8_t mode) { bios::video({mode, 0, 0, 0}); }
}  // namespace

ModeFound take_text_mode(const Display& found) {
  const bool text = found.mode <= kColourTextMode || found.mode == kMonochromeMode;
  const ModeFound taken{found.mode, text && found.tall, !is_lock_screen(found)};
  if (taken.changed) {
    const bool monochrome = (bios::far_load8(bios::kBiosDataSegment, kEquipment) & kMonochromeDisplay) ==
                            kMonochromeDisplay;
    set_mode(monochrome ? kMonochromeMode : kColourTextMode);
  }
  return taken;
}

void give_back_mode(const ModeFound& found) {
  if (!found.changed) return;
  set_mode(found.mode);
  if (found.tall) bios::video({0x1112, 0, 0, 0});  // the 8 x 8 font, the rows it gives
}

}  // namespace sentrik::dos
