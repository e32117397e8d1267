#include "console/speaker_tone.h"

#include "console/ticks_held.h"

namespace sentrik {

void SpeakerTone::install() {
  const TicksHeld held(pc_);
  playing_ = false;
  waiting_ = 0;
  room_wanted_ = false;
  pc_.set_tick_handler(&SpeakerTone::tick, this);
}

// A silent player left the timer at the system's rate: setting it again
// would only drop the period under way from the time of day.
void SpeakerTone::remove() {
  const TicksHeld held(pc_);
  if (playing_) pc_.set_timer_divisor(kSystemTimerDivisor);
  playing_ = false;
  waiting_ = 0;
  pc_.speaker_off();
  pc_.set_tick_handler(nullptr, nullptr);
}

void SpeakerTone::beep() {
  for (;;) {
    {
      const TicksHeld held(pc_);
      if (!playing_) {
        start_playing();
        return;
      }
      if (waiting_ < kMaxWaiting) {
        waiting_ = waiting_ + 1;
        room_wanted_ = false;
        return;
      }
      room_wanted_ = true;
    }
    pc_.wait();  // until the sounding tone ends and frees a place
  }
}

void SpeakerTone::wait_for_silence() {
  for (;;) {
    bool playing;
    {
      const TicksHeld held(pc_);  // where the tick runs on another thread, read it in step
      playing = playing_;
    }
    if (!playing) return;
    pc_.wait();
  }
}

// Ticks are held: the tone is counted from this moment, one tone tick later
// the first of its kToneTicks. The part of the system's period that the new
// divisor cuts off is the time of day's.
void SpeakerTone::start_playing() {
  waiting_ = 0;
  ticks_left_ = kToneTicks;
  playing_ = true;
  cycles_unpassed_ = cycles_unpassed_ + pc_.cycles_since_tick();
  pc_.set_timer_divisor(kToneTickDivisor);
  pc_.speaker_on(kToneDivisor);
}

void SpeakerTone::tick(void* self) { static_cast<SpeakerTone*>(self)->on_tick(); }

void SpeakerTone::on_tick() {
  if (!playing_) {
    pc_.pass_tick_on();
    return;
  }
  uint32_t unpassed = cycles_unpassed_ + kToneTickDivisor;
  if (unpassed >= kSystemTimerDivisor) {
    unpassed -= kSystemTimerDivisor;
    pc_.pass_tick_on();
  }
  cycles_unpassed_ = unpassed;
  ticks_left_ = ticks_left_ - 1;
  if (ticks_left_ > 0) return;
  // A tone ended: the only moment a waiting flow can go on, and only if a
  // beep waits for the place that came free or the player fell silent (the
  // end of run waits for that). Any other tone's end would wake it for
  // nothing.
  if (waiting_ == 0 || room_wanted_) pc_.wake();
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
