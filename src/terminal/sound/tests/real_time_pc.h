// A PC for driving the core's tone player in real time: no screen, no keys,
// and a tick thread that sleeps to absolute deadlines while the timer runs
// faster than the system's rate, as the terminal PC's does. Every speaker
// change and tick goes to the output under test, the tick before the handler.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>

#include "console/pc.h"
#include "terminal/speaker_output.h"

namespace sentrik::terminal::testing {

class RealTimePc final : public Pc {
 public:
  explicit RealTimePc(SpeakerOutput& output) : output_(output), thread_([this] { run(); }) {}
  ~RealTimePc() {
    {
      std::lock_guard<std::mutex> lock(state_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void store_cell(uint8_t, uint8_t, Cell) override {}
  Cell load_cell(uint8_t, uint8_t) override { return Cell{' ', 7}; }
  void place_cursor(uint8_t, uint8_t) override {}
  void show_cursor(bool) override {}
  bool key_waiting() override { return false; }
  KeyCode take_key() override { return 0; }

  void set_timer_divisor(uint32_t divisor) override {
    std::lock_guard<std::mutex> lock(state_);
    divisor_ = divisor;
    deadline_ = now() + int64_t(divisor) * 1'000'000'000 / kTimerInputHz;
    changed_.notify_all();
  }
  void set_tick_handler(TickHandler handler, void* context) override {
    handler_ = handler;
    context_ = context;
  }
  void hold_ticks() override { held_.lock(); }
  void release_ticks() override { held_.unlock(); }
  void speaker_on(uint16_t divisor) override { output_.speaker_on(divisor); }
  void speaker_off() override { output_.speaker_off(); }
  void pass_tick_on() override { ++passed_on_; }
  void wait() override {
    std::unique_lock<std::mutex> lock(state_);
    const uint64_t seen = ticks_;
    changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return ticks_ != seen; });
  }
  void take_over() override {}
  void hand_back() override {}

  uint64_t passed_on() const { return passed_on_; }

 private:
  static int64_t now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
  }

  void run() {
    std::unique_lock<std::mutex> lock(state_);
    for (;;) {
      changed_.wait(lock, [this] { return quit_ || divisor_ < kSystemTimerDivisor; });
      if (quit_) return;
      const int64_t deadline = deadline_;
      const uint32_t divisor = divisor_;
      lock.unlock();
      const timespec at{time_t(deadline / 1'000'000'000), long(deadline % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
      held_.lock();
      lock.lock();
      // A divisor set while this thread slept restarted the count.
      const bool due = divisor_ == divisor && deadline_ == deadline;
      if (due) deadline_ += int64_t(divisor) * 1'000'000'000 / kTimerInputHz;
      lock.unlock();
      if (due) {
        output_.tick(divisor);
        if (handler_ != nullptr) handler_(context_);
      }
      held_.unlock();
      lock.lock();
      if (due) ++ticks_;
      changed_.notify_all();
    }
  }

  SpeakerOutput& output_;
  std::mutex held_;   // hold_ticks / release_ticks
  std::mutex state_;  // guards what follows
  std::condition_variable changed_;
  uint32_t divisor_ = kSystemTimerDivisor;
  int64_t deadline_ = 0;
  uint64_t ticks_ = 0;
  bool quit_ = false;
  TickHandler handler_ = nullptr;
  void* context_ = nullptr;
  uint64_t passed_on_ = 0;
  std::thread thread_;
};

}  // namespace sentrik::terminal::testing
