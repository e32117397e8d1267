// The PC under DOS in real mode: video memory, the BIOS video and keyboard
// services, the PIT and the speaker gate, the program's own timer interrupt.
#pragma once

#include <cstdint>

#include "console/pc.h"
#include "dos/adapter.h"
#include "dos/text_mode.h"
#include "dos/video_memory.h"

namespace sentrik::dos {

class DosPc final : public Pc {
 public:
  // Asks the BIOS about the display and reads CGASNOWCHK; changes nothing.
  // One for each lock run: the display is found as the run begins.
  DosPc();

  void store_cell(uint8_t row, uint8_t column, Cell cell) override;
  Cell load_cell(uint8_t row, uint8_t column) override;
  void fill_cells(uint8_t row, uint8_t column, uint16_t count, Cell cell) override;
  void move_rows(uint8_t to, uint8_t from, uint8_t count) override;
  void place_cursor(uint8_t row, uint8_t column) override;
  void show_cursor(bool visible) override;
  bool key_waiting() override;
  KeyCode take_key() override;
  void set_timer_divisor(uint32_t divisor) override;
  uint16_t cycles_since_tick() override;
  void set_tick_handler(TickHandler handler, void* context) override;
  void hold_ticks() override;
  void release_ticks() override;
  void speaker_on(uint16_t divisor) override;
  void speaker_off() override;
  void pass_tick_on() override;
  void wait() override;
  void wake() override {}  // any interrupt ends the wait's hlt, the tick's too
  void take_over() override;
  void hand_back() override;

 private:
  static constexpr uint8_t kPaletteBytes = 17;  // 16 registers and the border

  void use_display();  // the display as it now stands, and its retrace rule
  FarWords cell_at(uint8_t row, uint8_t column) const;

  Display display_{};
  ModeFound mode_found_{};
  RetraceWait retrace_wait_ = {0, 0};  // none
  uint16_t cursor_shape_at_start_ = 0;
  uint16_t visible_shape_ = 0;
  uint8_t palette_at_start_[kPaletteBytes] = {};
};

}  // namespace sentrik::dos
