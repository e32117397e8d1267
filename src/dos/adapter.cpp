#include "dos/adapter.h"

#include "dos/bios.h"

namespace sentrik::dos {

namespace {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonochromeStatus = 0x3BA;
constexpr uint16_t kColourStatus = 0x3DA;
constexpr uint8_t kColourVerticalRetrace = 0x08;
constexpr uint16_t kPageStartOffset = 0x4E;  // the active page's start in video memory
constexpr uint16_t kLastRow = 0x84;  // rows - 1, kept by EGA and VGA BIOSes (0 by the others)
constexpr uint8_t kLastOfRows25 = 24;

// The adapter of each display combination code that the VGA BIOS gives
// for the active display (AX=1A00h); kNone for codes of no adapter here.
constexpr uint8_t kNone = 0xFF;
constexpr uint8_t kByCombinationCode[13] = {
    kNone, uint8_t(Adapter::kMonochrome), uint8_t(Adapter::kCga), kNone, uint8_t(Adapter::kEga),
    uint8_t(Adapter::kEga), kNone, uint8_t(Adapter::kVga), uint8_t(Adapter::kVga), kNone,
    uint8_t(Adapter::kMcga), uint8_t(Adapter::kMcga), uint8_t(Adapter::kMcga)};

// The display combination code, else the EGA information call (AH=12h,
// BL=10h), else mode 7 means an MDA or Hercules card and any other mode a
// CGA.
Adapter find_adapter(uint8_t mode) {
  const bios::Registers vga = bios::video({0x1A00, 0, 0, 0});
  const uint8_t code = vga.bx & 0xFF;
  if ((vga.ax & 0xFF) == 0x1A && code < sizeof kByCombinationCode && kByCombinationCode[code] != kNone) {
    return static_cast<Adapter>(kByCombinationCode[code]);
  }
  const bios::Registers ega = bios::video({0x1200, 0xFF10, 0, 0});
  if ((ega.bx & 0xFF) != 0x10) return Adapter::kEga;
  return mode == kMonochromeMode ? Adapter::kMonochrome : Adapter::kCga;
}

}  // namespace

Display find_display() {
  const bios::Registers state = bios::video({0x0F00, 0, 0, 0});
  Display d{};
  d.mode = state.ax & 0x7F;  // bit 7: the screen was not cleared when set
  d.columns = state.ax >> 8;
  d.page = state.bx >> 8;
  d.adapter = find_adapter(d.mode);
  const bool mono = d.mode == kMonochromeMode;
  d.segment = mono ? kMonochromeSegment : kColourSegment;
  d.status_port = mono ? kMonochromeStatus : kColourStatus;
  d.vertical_retrace_bit = mono ? 0 : kColourVerticalRetrace;
  d.page_offset = bios::far_load16(bios::kBiosDataSegment, kPageStartOffset);
  d.tall = bios::far_load8(bios::kBiosDataSegment, kLastRow) > kLastOfRows25;
  return d;
}

bool is_lock_screen(const Display& display) {
  return display.columns == 80 && !display.tall &&
         (display.mode == 2 || display.mode == 3 || display.mode == kMonochromeMode);
}

bool has_programmable_palette(const Display& display) {
  return (display.adapter == Adapter::kEga || display.adapter == Adapter::kVga) &&
         display.mode != kMonochromeMode;
}

}  // namespace sentrik::dos
