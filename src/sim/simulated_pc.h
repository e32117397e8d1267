// A deterministic PC for tests and benchmarks. Its clock counts timer input
// cycles and moves only when the core waits (or, with a cost per call set, on
// every call, like a slow screen). Keys are scripted; every timer, speaker and
// pass-on change is logged with its time (a speaker switched off that was
// off already is no change). Its runs of cells are its own stores and loads
// (the interface's), each one observed and costed as a call.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/pc.h"

namespace sentrik::sim {

enum class Event : uint8_t { kTimerDivisor, kSpeakerOn, kSpeakerOff, kTick, kTickPassedOn, kWake };

struct LogEntry {
  uint64_t time;
  Event event;
  uint32_t value;  // the divisor where there is one
};

using Screen = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

class SimulatedPc final : public Pc {
 public:
  SimulatedPc();

  // Keys: waiting at once, or arriving at a virtual time.
  void type(KeyCode key) { type_at(now_, key); }
  void type(const std::string& printable);
  void type_at(uint64_t time, KeyCode key);

  // Each interface call outside the tick handler takes this many cycles.
  void set_cost_per_call(uint64_t cycles) { cost_per_call_ = cycles; }
  // What was on the screen before the program started.
  void fill_screen(Cell cell);

  uint64_t now() const { return now_; }
  const Screen& screen() const { return screen_; }
  const Cell& cell(int row, int column) const { return screen_[row - 1][column - 1]; }  // from 1
  std::string row_text(int row) const;  // from 1, all 80 characters
  int cursor_row() const { return cursor_row_ + 1; }
  int cursor_column() const { return cursor_column_ + 1; }
  bool cursor_visible() const { return cursor_visible_; }
  bool speaker_sounding() const { return speaker_on_; }
  uint32_t timer_divisor() const { return divisor_; }
  bool taken_over() const { return taken_over_; }
  bool handed_back() const { return handed_back_; }
  const std::vector<LogEntry>& log() const { return log_; }
  uint64_t waits_returned() const { return waits_returned_; }
  std::vector<LogEntry> log_of(Event event) const;
  // Broken contracts seen (hardware changed with ticks running, a key taken
  // that was not waiting, ...); a correct core leaves this empty.
  const std::vector<std::string>& faults() const { return faults_; }

  // Observers for tests: every cell stored or loaded, every key as it is taken.
  std::function<void(int row, int column, Cell cell)> on_store;
  std::function<void()> on_load;
  std::function<void(KeyCode key)> on_key_taken;

  // The PC.
  void store_cell(uint8_t row, uint8_t column, Cell cell) override;
  Cell load_cell(uint8_t row, uint8_t column) override;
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
  void wake() override;
  void take_over() override;
  void hand_back() override;

 private:
  struct ScriptedKey {
    uint64_t time;
    KeyCode key;
  };

  void spend();  // the cost of one call, with the ticks that fall due meanwhile
  void advance_to(uint64_t time);
  void run_due_ticks();
  void hardware_change(const char* what);
  void fault(const std::string& what) { faults_.push_back(what); }

  Screen screen_{};
  uint8_t cursor_row_ = 0;
  uint8_t cursor_column_ = 0;
  bool cursor_visible_ = true;

  std::deque<ScriptedKey> keys_;  // in time order
  uint64_t now_ = 0;
  uint64_t cost_per_call_ = 0;

  uint32_t divisor_ = kSystemTimerDivisor;
  uint64_t next_tick_ = kSystemTimerDivisor;
  TickHandler handler_ = nullptr;
  void* handler_context_ = nullptr;
  bool held_ = false;
  bool in_handler_ = false;
  bool speaker_on_ = false;
  bool woken_ = false;
  uint64_t waits_returned_ = 0;

  bool taken_over_ = false;
  bool handed_back_ = false;
  bool cursor_visible_at_start_ = true;

  std::vector<LogEntry> log_;
  std::vector<std::string> faults_;
};

}  // namespace sentrik::sim
