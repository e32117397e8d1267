// How many of the timer's ticks the terminal PC runs at once, at the
// deadline of the last of them. At the tone tick rate the core's tone
// player changes what it drives (the speaker, the timer's rate, a wake of
// the lock's flow) only on the tick that ends a tone: kToneTicks after the
// rate was set, and every kToneTicks after while tones follow each other.
// The ticks in between only count the tone down and pass the time of day
// on, which the terminal PC only counts, and no beep the flow queues
// meanwhile is heard before that tone's end. So a tone's ticks all run
// together as it ends, every one and in order, and the timer's thread wakes
// once a tone instead of once a tick (582.6 times a second).
#pragma once

#include <cstdint>

#include "console/speaker_tone.h"

namespace sentrik::terminal {

constexpr uint32_t ticks_at_once(uint32_t divisor) {
  return divisor == SpeakerTone::kToneTickDivisor ? SpeakerTone::kToneTicks : 1;
}

}  // namespace sentrik::terminal
