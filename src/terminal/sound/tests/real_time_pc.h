// A PC for driving the core's tone player in real time: no screen, no keys,
// and the terminal PC's own tick thread, a tone's ticks run at once as there. Every speaker change and tick goes
// to the output under test, the tick before the handler, as on the terminal.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "console/pc.h"
#include "terminal/speaker_output.h"
#include "terminal/tick_thread.h"
#include "terminal/tone_stretch.h"

namespace sentrik::terminal::testing {

class RealTimePc final : public Pc, private TickSink {
 public:
  explicit RealTimePc(SpeakerOutput& output) : output_(output), ticks_(*this) { ticks_.start(); }
  ~RealTimePc() { ticks_.stop(); }

  void store_cell(uint8_t, uint8_t, Cell) override {}
  Cell load_cell(uint8_t, uint8_t) override { return Cell{' ', 7}; }
  void place_cursor(uint8_t, uint8_t) override {}
  void show_cursor(bool) override {}
  bool key_waiting() override { return false; }
  KeyCode take_key() override { return 0; }

  void set_timer_divisor(uint32_t divisor) override { ticks_.set_divisor(divisor, ticks_at_once(divisor)); }
  void set_tick_handler(TickHandler handler, void* context) override {
    handler_ = handler;
    context_ = context;
  }
  void hold_ticks() override { ticks_.hold(); }
  void release_ticks() override { ticks_.release(); }
  void speaker_on(uint16_t divisor) override { output_.speaker_on(divisor); }
  void speaker_off() override { output_.speaker_off(); }
  void pass_tick_on() override { ++passed_on_; }
  void wait() override {
    std::unique_lock<std::mutex> lock(wake_mutex_);
    woken_.wait(lock, [&] { return wakes_ != wakes_seen_; });
    wakes_seen_ = wakes_;
  }
  void wake() override {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    ++wakes_;
    woken_.notify_all();
  }
  void take_over() override {}
  void hand_back() override {}

  uint64_t stretches_run() const { return ticks_.stretches_run(); }

 private:
  void on_tick(uint32_t divisor) override {
    if (divisor != kSystemTimerDivisor) output_.tick(divisor);
    if (handler_ != nullptr) {
      handler_(context_);
    } else {
      pass_tick_on();
    }
  }

  SpeakerOutput& output_;
  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  uint64_t passed_on_ = 0;
  std::mutex wake_mutex_;
  std::condition_variable woken_;
  uint64_t wakes_ = 0;
  uint64_t wakes_seen_ = 0;  // when wait last returned
  TickThread ticks_;
};

}  // namespace sentrik::terminal::testing
