/*
 * Writes samples on one of two time bases, chosen by timed_by_ticks_: the timer's ticks while the
 * gate is open, the clock while it is closed. speaker_on writes the silence owed before the ticks
 * take over, and speaker_off restarts the clock's count from that moment. Each base carries its
 * own remainder, so rounding does not build up.
 */
#include "terminal/sound/wav_recorder.h"

namespace sentrik::terminal {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;

}  // namespace

WavRecorder::WavRecorder(MonotonicClock clock) : clock_(clock), silence_since_(clock()) {}

Result<std::unique_ptr<WavRecorder>> WavRecorder::create(const std::string& path,
                                                 MonotonicClock clock) {
  std::unique_ptr<WavRecorder> recorder(new WavRecorder(clock));
  if (Result<void> made = recorder->file_.create(path); !made) return made.error();
  return Result<std::unique_ptr<WavRecorder>>(std::move(recorder));
}

void WavRecorder::write_silence_until_now() {
  const int64_t now = clock_();
  if (now > silence_since_) {
    const uint64_t scaled = uint64_t(now - silence_since_) * kSampleRate + silence_carry_;
    file_.append_silence(scaled / kNsPerSecond);
    silence_carry_ = scaled % kNsPerSecond;
    silence_since_ = now;
  }
}

void WavRecorder::speaker_on(uint16_t divisor) {
  // Already open, only the pitch changes: silence written here would split back-to-back tones.
  if (!timed_by_ticks_) {
    write_silence_until_now();
    timed_by_ticks_ = true;
  }
  divisor_ = divisor;
}

void WavRecorder::speaker_off() {
  divisor_ = 0;
  timed_by_ticks_ = false;
  silence_since_ = clock_();
}

void WavRecorder::tick(uint32_t timer_divisor) {
  // With the gate closed the clock times the silence; a stray tick would
  // count it twice.
  if (!timed_by_ticks_) return;
  // For 2048 cycles at 48000 Hz: 98 304 000 / 1 193 182 gives 82 samples, carry 463 076; the third
  // such tick gives 83.
  const uint64_t scaled = uint64_t{timer_divisor} * kSampleRate + tick_carry_;
  size_t count = static_cast<size_t>(scaled / kTimerInputHz);
  tick_carry_ = scaled % kTimerInputHz;
  int16_t samples[256];
  while (count > 0) {
    const size_t n = count < 256 ? count : 256;
    wave_.fill(samples, n, divisor_);
    file_.append(samples, n);
    count -= n;
  }
}

void WavRecorder::finish() {
  if (!timed_by_ticks_) write_silence_until_now();
  // A later call finds the file closed, which counts as success, so the first reason stays in
  // lost_.
  if (const Result<void> kept = file_.close(); !kept) lost_ = kept.why();
}

void WavRecorder::abandon() {
  if (const Result<void> kept = file_.close(); !kept) lost_ = kept.why();
}

}  // namespace sentrik::terminal
