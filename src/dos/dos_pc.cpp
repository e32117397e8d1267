#include "dos/dos_pc.h"

#include "dos/bios.h"
#include "dos/break_interrupt.h"
#include "dos/environment.h"
#include "dos/text_mode.h"
#include "dos/timer_interrupt.h"

namespace sentrik::dos {

namespace {

// The PIT: channel 0 drives IRQ 0, channel 2 the speaker; both as square
// waves (mode 3), loaded low byte then high byte. A count of 0 is 65536.
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitChannel2 = 0x42;
constexpr uint16_t kPitCommand = 0x43;
constexpr uint8_t kChannel0SquareWave = 0x36;
constexpr uint8_t kChannel2SquareWave = 0xB6;
constexpr uint8_t kReadBackChannel0 = 0xC2;  // latch its status and count
constexpr uint8_t kOutputHigh = 0x80;        // in the status: OUT, the square wave
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerGateBits = 0x03;  // bit 0 gates channel 2, bit 1 drives the speaker

constexpr uint16_t kKeyBufferHead = 0x1A;  // the offset of the next key to hand out
constexpr uint16_t kBreakFlag = 0x71;      // bit 7: Ctrl+Break was pressed
constexpr uint8_t kBreakBit = 0x80;

constexpr uint8_t kCursorOffBit = 0x20;  // in the start line: no cursor
constexpr uint16_t kHiddenCursor = uint16_t{kCursorOffBit} << 8;
constexpr uint16_t kColourCursor = 0x0607;  // the BIOS's own underline cursors
constexpr uint16_t kMonochromeCursor = 0x0B0C;

// The standard 16 colours of a colour text mode, and a black border.
constexpr uint8_t kStandardPalette[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                          0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

void load_pit(uint16_t channel, uint8_t command, uint16_t count) {
  bios::out8(kPitCommand, command);
  bios::out8(channel, count & 0xFF);
  bios::out8(channel, count >> 8);
}

void set_palette(const uint8_t* registers) {
  bios::video({0x1002, 0, 0, bios::offset_of(registers)});
}

}  // namespace

DosPc::DosPc() { use_display(); }

void DosPc::use_display() {
  display_ = find_display();
  const EnvironmentValue snow = environment_value(kRetraceVariable);
  retrace_wait_ = {0, 0};
  if (waits_for_retrace(display_.adapter, display_.mode, retrace_override(snow.set, snow.first))) {
    retrace_wait_ = {display_.status_port, display_.vertical_retrace_bit};
  }
}

FarWords DosPc::cell_at(uint8_t row, uint8_t column) const {
  return {display_.segment, static_cast<uint16_t>(display_.page_offset + (row * kScreenColumns + column) * 2)};
}

void DosPc::store_cell(uint8_t row, uint8_t column, Cell cell) { fill_cells(row, column, 1, cell); }

void DosPc::fill_cells(uint8_t row, uint8_t column, uint16_t count, Cell cell) {
  fill_words(retrace_wait_, cell_at(row, column), count, cell.character | uint16_t{cell.attribute} << 8);
}

void DosPc::move_rows(uint8_t to, uint8_t from, uint8_t count) {
  copy_words(retrace_wait_, cell_at(to, 0), cell_at(from, 0), uint16_t{count} * kScreenColumns);
}

Cell DosPc::load_cell(uint8_t row, uint8_t column) {
  Cell cell;
  copy_words(retrace_wait_, {bios::code_segment(), bios::offset_of(&cell)}, cell_at(row, column), 1);
  return cell;
}

void DosPc::place_cursor(uint8_t row, uint8_t column) {
  bios::video({0x0200, static_cast<uint16_t>(display_.page << 8), 0,
               static_cast<uint16_t>(row << 8 | column)});
}

void DosPc::show_cursor(bool visible) {
  bios::video({0x0100, 0, visible ? visible_shape_ : kHiddenCursor, 0});
}

bool DosPc::key_waiting() { return bios::key_waiting(); }

// The BIOS leaves each key it hands out in its ring buffer, where the
// password's keys would stay for any later program to read: the slot is
// cleared once the key is taken. The BIOS gives E0h as the character of the
// grey keys on some machines; the core knows extended keys by character 0.
KeyCode DosPc::take_key() {
  bios::interrupts_off();
  const uint16_t slot = bios::far_load16(bios::kBiosDataSegment, kKeyBufferHead);
  KeyCode key = bios::take_key();
  bios::far_store16(bios::kBiosDataSegment, slot, 0);
  bios::interrupts_on();
  if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) key &= 0xFF00;
  return key;
}

void DosPc::set_timer_divisor(uint32_t divisor) {
  load_pit(kPitChannel0, kChannel0SquareWave, static_cast<uint16_t>(divisor));  // 65536 -> 0
}

// A square wave counts down by 2 from the divisor (0 for 65536) in each
// half of the period; the tick comes as OUT rises, at the start of the high
// half.
uint16_t DosPc::cycles_since_tick() {
  bios::out8(kPitCommand, kReadBackChannel0);
  const uint8_t status = bios::in8(kPitChannel0);
  // The latch gives the low byte first; the two reads of one expression
  // would come in an order the language leaves open.
  const uint8_t low = bios::in8(kPitChannel0);
  const uint16_t count = low | bios::in8(kPitChannel0) << 8;
  uint16_t cycles = static_cast<uint16_t>(-count) / 2;
  if (!(status & kOutputHigh)) cycles += kSystemTimerDivisor / 2;
  return cycles;
}

void DosPc::set_tick_handler(TickHandler handler, void* context) { set_timer_tick_handler(handler, context); }

void DosPc::hold_ticks() { bios::interrupts_off(); }
void DosPc::release_ticks() { bios::interrupts_on(); }  // a tick pending at the PIC comes now

void DosPc::speaker_on(uint16_t divisor) {
  load_pit(kPitChannel2, kChannel2SquareWave, divisor);
  bios::out8(kSpeakerPort, bios::in8(kSpeakerPort) | kSpeakerGateBits);
}

void DosPc::speaker_off() { bios::out8(kSpeakerPort, bios::in8(kSpeakerPort) & ~kSpeakerGateBits); }

void DosPc::pass_tick_on() { pass_this_tick_on(); }

void DosPc::wait() { bios::halt(); }

// The cursor and the palette are read as found, before a mode of the lock's
// own sets others.
void DosPc::take_over() {
  cursor_shape_at_start_ = bios::video({0x0300, static_cast<uint16_t>(display_.page << 8), 0, 0}).cx;
  // Only the VGA's palette can be read back; an EGA gets the standard one
  // again at the end, or its own mode's.
  if (display_.adapter == Adapter::kVga) bios::video({0x1009, 0, 0, bios::offset_of(palette_at_start_)});
  mode_found_ = take_text_mode(display_);
  if (mode_found_.changed) use_display();
  const bool mono = display_.mode == kMonochromeMode;
  visible_shape_ = (cursor_shape_at_start_ >> 8) & kCursorOffBit || mode_found_.changed
                       ? (mono ? kMonochromeCursor : kColourCursor)
                       : cursor_shape_at_start_;
  if (has_programmable_palette(display_)) set_palette(kStandardPalette);
  take_break_interrupts();
  take_timer_interrupt();
}

// A timer hook set by another program during the run (a TSR's) is undone
// with the vector saved at the start: chaining to it after the program has
// gone would jump into memory DOS may give to others.
void DosPc::hand_back() {
  give_back_timer_interrupt();
  give_back_mode(mode_found_);
  if (has_programmable_palette(display_)) {
    if (display_.adapter == Adapter::kVga) {
      set_palette(palette_at_start_);
    } else if (!mode_found_.changed) {
      set_palette(kStandardPalette);
    }
  }
  bios::video({0x0100, 0, cursor_shape_at_start_, 0});
  // After the last BIOS call, slow as a mode set is, nothing is left for
  // DOS to take for a break: no key waiting (a Ctrl+C among them), no break
  // flag of the BIOS.
  while (key_waiting()) take_key();
  bios::far_store8(bios::kBiosDataSegment, kBreakFlag,
                   bios::far_load8(bios::kBiosDataSegment, kBreakFlag) & ~kBreakBit);
  give_back_break_interrupts();
}

}  // namespace sentrik::dos
