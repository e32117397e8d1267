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

void TickThread::set_divisor(uint32_t divisor) {
  {
    std::lock_guard<std::mutex> lock(state_);
    divisor_ = divisor;
    epoch_ = std::this_thread::get_id() == thread_id_ ? running_deadline_ : Clock::now();
    ticks_since_epoch_ = 0;
  }
  changed_.notify_all();
}

uint32_t TickThread::divisor() const {
  std::lock_guard<std::mutex> lock(state_);
  return divisor_;
}

void TickThread::hold() { held_.lock(); }
void TickThread::release() { held_.unlock(); }

TickThread::Clock::time_point TickThread::deadline_locked() const {
  // Whole nanoseconds from the epoch, so that rounding never accumulates.
  const uint64_t cycles = (ticks_since_epoch_ + 1) * divisor_;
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
    const Clock::time_point deadline = deadline_locked();
    const Clock::time_point now = Clock::now();
    if (now < deadline) {
      changed_.wait_until(lock, deadline);
      continue;  // the divisor may have changed meanwhile
    }
    if (now - deadline > kMaxCatchUp) {
      epoch_ = now;
      ticks_since_epoch_ = 0;
      continue;
    }
    const uint32_t divisor = divisor_;
    running_deadline_ = deadline;
    ++ticks_since_epoch_;
    lock.unlock();
    {
      std::lock_guard<std::mutex> held(held_);
      sink_.on_tick(divisor);
    }
    ticks_run_.fetch_add(1);
    lock.lock();
  }
}

}  // namespace sentrik::terminal
