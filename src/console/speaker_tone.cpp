#include "console/speaker_tone.h"

namespace sentrik {

void SpeakerTone::install() {
  pc_.hold_ticks();
  playing_ = false;
  waiting_ = 0;
  pc_.set_tick_handler(&SpeakerTone::tick, this);
  pc_.release_ticks();
}

void SpeakerTone::remove() {
  pc_.hold_ticks();
  playing_ = false;
  waiting_ = 0;
  pc_.speaker_off();
  pc_.set_timer_divisor(kSystemTimerDivisor);
  pc_.set_tick_handler(nullptr, nullptr);
  pc_.release_ticks();
}

void SpeakerTone::beep() {
  for (;;) {
    pc_.hold_ticks();
    if (!playing_) {
      start_playing();
      pc_.release_ticks();
      return;
    }
    if (waiting_ < kMaxWaiting) {
      waiting_ = waiting_ + 1;
      pc_.release_ticks();
      return;
    }
    pc_.release_ticks();
    pc_.wait();
  }
}

void SpeakerTone::wait_for_silence() {
  for (;;) {
    pc_.hold_ticks();  // where the tick runs on another thread, read it in step
    const bool playing = playing_;
    pc_.release_ticks();
    if (!playing) return;
    pc_.wait();
  }
}

// Ticks are held: the tone is counted from this moment, one tone tick later
// the first of its kToneTicks.
void SpeakerTone::start_playing() {
  waiting_ = 0;
  ticks_left_ = kToneTicks;
  ticks_to_pass_on_ = kTicksPerSystemTick;
  playing_ = true;
  pc_.set_timer_divisor(kToneTickDivisor);
  pc_.speaker_on(kToneDivisor);
}

void SpeakerTone::tick(void* self) { static_cast<SpeakerTone*>(self)->on_tick(); }

void SpeakerTone::on_tick() {
  if (!playing_) {
    pc_.pass_tick_on();
    return;
  }
  ticks_to_pass_on_ = ticks_to_pass_on_ - 1;
  if (ticks_to_pass_on_ == 0) {
    ticks_to_pass_on_ = kTicksPerSystemTick;
    pc_.pass_tick_on();
  }
  ticks_left_ = ticks_left_ - 1;
  if (ticks_left_ > 0) return;
  if (waiting_ > 0) {
    waiting_ = waiting_ - 1;
    ticks_left_ = kToneTicks;
    return;
  }
  playing_ = false;
  pc_.speaker_off();
  pc_.set_timer_divisor(kSystemTimerDivisor);
}

}  // namespace sentrik
