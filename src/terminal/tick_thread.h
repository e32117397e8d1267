// The PC's timer on Linux: a thread that sleeps to absolute deadlines on the
// monotonic clock, one timer period apart, and runs a tick with ticks held.
// At the system's divisor it does not wake at all: Linux keeps its own time.
// Where the sink is known to change nothing outside itself for a stretch of
// ticks, their runs may be gathered: the stretch's ticks all run, in order,
// at the deadline of its last, and the thread wakes once for them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace sentrik::terminal {

class TickSink {
 public:
  // Runs on the tick thread with ticks held; `divisor` is the period that
  // has just passed, in timer input cycles.
  virtual void on_tick(uint32_t divisor) = 0;

 protected:
  ~TickSink() = default;
};

class TickThread {
 public:
  explicit TickThread(TickSink& sink);
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  void start();
  // Not with ticks held. The ticks of a stretch that have fallen due by now
  // run first.
  void stop();

  // Restarts the count: the next tick comes one new period later (from the
  // tick being run, when called inside a tick, so that ticks do not drift).
  // The ticks are run `at_once` at a time, counted from the restart, each
  // stretch at its last tick's deadline; a divisor set by one of them ends
  // the stretch there.
  void set_divisor(uint32_t divisor, uint32_t at_once = 1);
  uint32_t divisor() const;

  void hold();     // a lock against the tick thread; not nested
  void release();  // a tick that fell due meanwhile runs now

  uint64_t ticks_run() const { return ticks_run_.load(); }
  uint64_t stretches_run() const { return stretches_run_.load(); }  // the thread's wake-ups for ticks

 private:
  using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC
  void run();
  // The ticks from the next to `last` whose deadlines are not after `due`.
  void run_ticks(std::unique_lock<std::mutex>& lock, uint64_t last, Clock::time_point due);
  Clock::time_point deadline_locked(uint64_t tick) const;  // of the tick'th since the epoch, from 1

  TickSink& sink_;
  mutable std::mutex state_;
  std::condition_variable changed_;
  uint32_t divisor_;
  uint32_t at_once_ = 1;
  Clock::time_point epoch_;  // the count restarted here
  uint64_t restarts_ = 0;    // how often it was
  uint64_t ticks_since_epoch_ = 0;
  Clock::time_point running_deadline_;  // of the tick being run
  bool stopping_ = false;
  std::thread thread_;
  std::thread::id thread_id_;

  std::mutex held_;
  std::atomic<uint64_t> ticks_run_{0};
  std::atomic<uint64_t> stretches_run_{0};
};

}  // namespace sentrik::terminal
