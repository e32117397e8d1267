// The speaker's sound as samples: a square wave at 1 193 182 / divisor Hz with
// one running phase, so that tones that follow each other join without a
// click, and silence (exactly 0) while the gate is closed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/pc.h"

namespace sentrik::terminal {

constexpr uint32_t kSampleRate = 48000;
constexpr int16_t kSquareAmplitude = 8192;  // a quarter of full scale

class SquareWave {
 public:
  // Fills `count` samples; divisor 0 is silence.
  void fill(int16_t* samples, size_t count, uint16_t divisor) {
    if (divisor == 0) {
      for (size_t i = 0; i < count; ++i) samples[i] = 0;
      return;
    }
    // The phase counts timer input cycles times the sample rate, so that one
    // sample is exactly kTimerInputHz of it and one period divisor * rate.
    const uint64_t period = uint64_t{divisor} * kSampleRate;
    phase_ %= period;
    for (size_t i = 0; i < count; ++i) {
      samples[i] = phase_ < period / 2 ? kSquareAmplitude : -kSquareAmplitude;
      phase_ += kTimerInputHz;
      if (phase_ >= period) phase_ -= period;
    }
  }

 private:
  uint64_t phase_ = 0;
};

}  // namespace sentrik::terminal
