#include "sim/simulated_pc.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace sentrik::sim {

SimulatedPc::SimulatedPc() { fill_screen(Cell{' ', 0x07}); }

void SimulatedPc::type(const std::string& printable) {
  for (char c : printable) type(static_cast<uint8_t>(c));
}

void SimulatedPc::type_at(uint64_t time, KeyCode key) {
  auto later = std::upper_bound(keys_.begin(), keys_.end(), time,
                                [](uint64_t t, const ScriptedKey& k) { return t < k.time; });
  keys_.insert(later, ScriptedKey{time, key});
}

void SimulatedPc::fill_screen(Cell cell) {
  for (auto& row : screen_) row.fill(cell);
}

std::string SimulatedPc::row_text(int row) const {
  std::string text;
  for (const Cell& c : screen_[row - 1]) text += static_cast<char>(c.character);
  return text;
}

std::vector<LogEntry> SimulatedPc::log_of(Event event) const {
  std::vector<LogEntry> entries;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(entries),
               [event](const LogEntry& e) { return e.event == event; });
  return entries;
}

void SimulatedPc::spend() {
  if (in_handler_ || cost_per_call_ == 0) return;
  advance_to(now_ + cost_per_call_);
}

void SimulatedPc::advance_to(uint64_t time) {
  while (next_tick_ <= time && !held_) {
    now_ = next_tick_;
    next_tick_ += divisor_;
    run_due_ticks();
  }
  now_ = std::max(now_, time);
}

// Runs the tick at now_ (and any that fell due while ticks were held).
void SimulatedPc::run_due_ticks() {
  if (handler_ == nullptr) return;
  in_handler_ = true;
  log_.push_back({now_, Event::kTick, divisor_});
  handler_(handler_context_);
  in_handler_ = false;
}

void SimulatedPc::hardware_change(const char* what) {
  if (!held_ && !in_handler_ && taken_over_ && handler_ != nullptr)
    fault(std::string(what) + " changed while ticks ran");
}

void SimulatedPc::store_cell(uint8_t row, uint8_t column, Cell cell) {
  spend();
  if (row >= kScreenRows || column >= kScreenColumns) {
    fault("store outside the screen");
    return;
  }
  screen_[row][column] = cell;
  if (on_store) on_store(row + 1, column + 1, cell);
}

Cell SimulatedPc::load_cell(uint8_t row, uint8_t column) {
  spend();
  if (row >= kScreenRows || column >= kScreenColumns) {
    fault("load outside the screen");
    return Cell{0, 0};
  }
  if (on_load) on_load();
  return screen_[row][column];
}

void SimulatedPc::place_cursor(uint8_t row, uint8_t column) {
  spend();
  if (row >= kScreenRows || column >= kScreenColumns) fault("cursor outside the screen");
  cursor_row_ = row;
  cursor_column_ = column;
}

void SimulatedPc::show_cursor(bool visible) {
  spend();
  cursor_visible_ = visible;
}

bool SimulatedPc::key_waiting() {
  spend();
  return !keys_.empty() && keys_.front().time <= now_;
}

KeyCode SimulatedPc::take_key() {
  spend();
  if (keys_.empty() || keys_.front().time > now_) {
    fault("key taken while none was waiting");
    return 0;
  }
  const KeyCode key = keys_.front().key;
  keys_.pop_front();
  if (on_key_taken) on_key_taken(key);
  return key;
}

void SimulatedPc::set_timer_divisor(uint32_t divisor) {
  spend();
  hardware_change("timer divisor");
  if (divisor == 0 || divisor > kSystemTimerDivisor) fault("timer divisor out of range");
  divisor_ = divisor;
  next_tick_ = now_ + divisor;
  log_.push_back({now_, Event::kTimerDivisor, divisor});
}

// A tick that fell due while held and has not run yet has ended a period.
uint16_t SimulatedPc::cycles_since_tick() {
  spend();
  return static_cast<uint16_t>((now_ + divisor_ - next_tick_) % divisor_);
}

void SimulatedPc::set_tick_handler(TickHandler handler, void* context) {
  spend();
  hardware_change("tick handler");
  handler_ = handler;
  handler_context_ = context;
}

void SimulatedPc::hold_ticks() {
  spend();
  if (held_) fault("ticks held twice");
  if (in_handler_) fault("ticks held inside the tick handler");
  held_ = true;
}

void SimulatedPc::release_ticks() {
  if (!held_) fault("ticks released that were not held");
  held_ = false;
  // A tick that fell due while held comes now, as a pending interrupt would.
  if (next_tick_ <= now_) {
    next_tick_ += divisor_;
    run_due_ticks();
  }
  spend();
}

void SimulatedPc::speaker_on(uint16_t divisor) {
  spend();
  hardware_change("speaker");
  speaker_on_ = true;
  log_.push_back({now_, Event::kSpeakerOn, divisor});
}

void SimulatedPc::speaker_off() {
  spend();
  hardware_change("speaker");
  if (speaker_on_) log_.push_back({now_, Event::kSpeakerOff, 0});
  speaker_on_ = false;
}

void SimulatedPc::pass_tick_on() {
  if (!in_handler_) fault("tick passed on outside the tick handler");
  log_.push_back({now_, Event::kTickPassedOn, divisor_});
}

// Sleeps, as the contract allows no less, until a key comes or the tick
// handler wakes the flow. The clock jumps from one event to the next: a tick
// (its handler runs, so every tick is one) or the next key to come.
void SimulatedPc::wait() {
  spend();
  if (held_) fault("waits with ticks held");
  // A key already waiting has come; only one still to come can wake. Keys
  // are in time order, and only the tick handler runs meanwhile, which
  // types none. A wake since the last return, this call's own cost
  // included, ends the wait at once.
  const auto to_come = std::upper_bound(keys_.begin(), keys_.end(), now_,
                                        [](uint64_t t, const ScriptedKey& k) { return t < k.time; });
  const bool key_to_come = to_come != keys_.end();
  while (!woken_) {
    if (!key_to_come && !speaker_on_)
      throw std::logic_error("the core waits, and no key and no tone is to come");
    if (key_to_come && to_come->time <= next_tick_) {
      advance_to(to_come->time);
      break;
    }
    advance_to(next_tick_);
  }
  woken_ = false;
  ++waits_returned_;
}

void SimulatedPc::wake() {
  woken_ = true;
  log_.push_back({now_, Event::kWake, 0});
}

void SimulatedPc::take_over() {
  taken_over_ = true;
  cursor_visible_at_start_ = cursor_visible_;
}

void SimulatedPc::hand_back() {
  if (speaker_on_) fault("handed back with the speaker on");
  if (divisor_ != kSystemTimerDivisor) fault("handed back with the timer fast");
  if (handler_ != nullptr) fault("handed back with the tick handler still set");
  cursor_visible_ = cursor_visible_at_start_;
  handed_back_ = true;
}

}  // namespace sentrik::sim
