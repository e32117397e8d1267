#include "terminal/tick_thread.h"

#include "console/pc.h"

namespace sentrik::terminal {

namespace {

// Further behind than this (the machine slept, the process was stopped) the
// timer starts afresh instead of running every missed tick.
constexpr std::chrono::milliseconds kMaxCatchUp{250};

}  // namespace

TickThread::TickThread(TickSink& sink)
    : sink_(sink), divisor_(kSystemTimerDivisor), epoch_(Clock::now()) {}

TickThread::~TickThread() { stop(); }

void TickThread::start() {
  std::lock_guard<std::mutex> lock(state_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  thread_id_ = thread_.get_id();
}

void TickThread::stop() {
  {
    std::lock_guard<std::mutex> lock(state_);
    if (!thread_.joinable()) return;
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(state_);
  thread_ = std::thread();
  thread_id_ = std::thread::id();
}

void TickThread::set_divisor(uint32_t divisor, uint32_t at_once) {
  {
    std::lock_guard<std::mutex> lock(state_);
    divisor_ = divisor;
    at_once_ = at_once == 0 ? 1 : at_once;
    epoch_ = std::this_thread::get_id() == thread_id_ ? running_deadline_ : Clock::now();
    ticks_since_epoch_ = 0;
    ++restarts_;
  }
  changed_.notify_all();
}

uint32_t TickThread::divisor() const {
  std::lock_guard<std::mutex> lock(state_);
  return divisor_;
}

void TickThread::hold() { held_.lock(); }
void TickThread::release() { held_.unlock(); }

TickThread::Clock::time_point TickThread::deadline_locked(uint64_t tick) const {
  // Whole nanoseconds from the epoch, so that rounding never accumulates.
  const uint64_t cycles = tick * divisor_;
  const uint64_t ns = cycles / kTimerInputHz * 1000000000u +
                      cycles % kTimerInputHz * 1000000000u / kTimerInputHz;
  return epoch_ + std::chrono::nanoseconds(ns);
}

void TickThread::run() {
  std::unique_lock<std::mutex> lock(state_);
  while (!stopping_) {
    if (divisor_ == kSystemTimerDivisor) {
      changed_.wait(lock);
      continue;
    }
    // The stretch under way ends with the next whole count of at_once_.
    const uint64_t last = (ticks_since_epoch_ / at_once_ + 1) * at_once_;
    const Clock::time_point deadline = deadline_locked(last);
    const Clock::time_point now = Clock::now();
    if (now < deadline) {
      changed_.wait_until(lock, deadline);
      continue;  // the divisor may have changed meanwhile, or the thread is stopping
    }
    if (now - deadline > kMaxCatchUp) {
      epoch_ = now;
      ticks_since_epoch_ = 0;
      continue;
    }
    run_ticks(lock, last, deadline);
    stretches_run_.fetch_add(1);
  }
  // What fell due of a stretch cut short has been heard: its ticks run now.
  if (divisor_ != kSystemTimerDivisor) run_ticks(lock, UINT64_MAX, Clock::now());
}

// With `lock` held on entry and on return; ticks held meanwhile.
void TickThread::run_ticks(std::unique_lock<std::mutex>& lock, uint64_t last, Clock::time_point due) {
  const uint32_t divisor = divisor_;
  const uint64_t restarts = restarts_;
  lock.unlock();
  {
    std::lock_guard<std::mutex> held(held_);
    for (;;) {
      {
        // Each tick with its own deadline, for a divisor it sets.
        std::lock_guard<std::mutex> state(state_);
        if (restarts_ != restarts || ticks_since_epoch_ == last) break;
        const Clock::time_point deadline = deadline_locked(ticks_since_epoch_ + 1);
        if (deadline > due) break;
        running_deadline_ = deadline;
        ++ticks_since_epoch_;
      }
      sink_.on_tick(divisor);
      ticks_run_.fetch_add(1);
    }
  }
  lock.lock();
}

}  // namespace sentrik::terminal
