// The PC as the lock sees it: screen cells, the BIOS keyboard, the timer and
// the speaker gate. Shaped like the hardware so that each platform is a thin
// layer over the real thing; the core touches nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik {

constexpr uint8_t kScreenRows = 25;
constexpr uint8_t kScreenColumns = 80;

struct Cell {
  uint8_t character;
  uint8_t attribute;  // bits 0-3 foreground, 4-6 background, 7 blink
};

// As the BIOS keyboard service gives it: character code in the low byte, scan
// code in the high byte; character code 0 marks an extended key.
using KeyCode = uint16_t;

// Timer divisors count input cycles of the 1 193 182 Hz timer.
constexpr uint32_t kTimerInputHz = 1193182;
constexpr uint32_t kSystemTimerDivisor = 65536;

using TickHandler = void (*)(void* context);

class Pc {
 public:
  // Screen, rows 0-24 and columns 0-79.
  virtual void store_cell(uint8_t row, uint8_t column, Cell cell) = 0;
  virtual Cell load_cell(uint8_t row, uint8_t column) = 0;
  // Runs of cells, as the hardware's string moves make them. `count` cells
  // from row, column on in reading order, all set to `cell`:
  virtual void fill_cells(uint8_t row, uint8_t column, uint16_t count, Cell cell) {
    for (uint16_t at = row * kScreenColumns + column, end = at + count; at < end; ++at)
      store_cell(at / kScreenColumns, at % kScreenColumns, cell);
  }
  // and `count` whole rows from `from` on copied up to the rows from `to` on
  // (to < from), each cell loaded and then stored, in reading order. These
  // are the plain stores and loads; a PC with a faster way overrides them.
  virtual void move_rows(uint8_t to, uint8_t from, uint8_t count) {
    for (uint8_t r = 0; r < count; ++r)
      for (uint8_t c = 0; c < kScreenColumns; ++c) store_cell(to + r, c, load_cell(from + r, c));
  }
  virtual void place_cursor(uint8_t row, uint8_t column) = 0;
  virtual void show_cursor(bool visible) = 0;

  // Keyboard, in the order typed. take_key only after key_waiting said yes.
  virtual bool key_waiting() = 0;
  virtual KeyCode take_key() = 0;

  // Timer and speaker. The tick handler runs on every timer tick with ticks
  // held, never re-entered; nullptr gives the tick back to the system's own
  // handling. A PC whose system keeps time by itself may skip ticks while the
  // divisor is the system's. Setting the divisor restarts the count, so the
  // next tick comes one new period later.
  virtual void set_timer_divisor(uint32_t divisor) = 0;  // 1 to 65536
  // At the system's rate, with ticks held: the input cycles counted since
  // the last tick, which setting the divisor drops. 0 where the system
  // keeps time by itself.
  virtual uint16_t cycles_since_tick() { return 0; }
  virtual void set_tick_handler(TickHandler handler, void* context) = 0;
  virtual void hold_ticks() = 0;     // not nested
  virtual void release_ticks() = 0;  // a tick that fell due meanwhile runs now
  virtual void speaker_on(uint16_t divisor) = 0;
  virtual void speaker_off() = 0;
  virtual void pass_tick_on() = 0;  // to the system's own timer handling

  // Sleeps until a key has come or wake() was called since the last return,
  // so that no wait spins and none wakes for nothing. May return early (on
  // DOS any interrupt ends it); callers re-check what they wait for.
  virtual void wait() = 0;
  // What the flow may be waiting for has changed (a tone ended, a place in
  // the tone queue came free): the next or current wait() returns. Called by
  // the tick handler.
  virtual void wake() = 0;

  // What the program saves at start and restores at the end of run: cursor
  // shape and visibility, palette, the system's handlers.
  virtual void take_over() = 0;
  virtual void hand_back() = 0;

 protected:
  ~Pc() = default;
};

}  // namespace sentrik
