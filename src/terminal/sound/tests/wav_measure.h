// Reads a 16-bit mono WAV file and measures what the speaker did: the runs of
// sound between runs of silent (exactly 0) samples, each with its frequency
// counted from zero crossings. Square waves fool spectral estimates; their
// crossings do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/speaker_tone.h"
#include "terminal/sound/square_wave.h"

namespace sentrik::terminal::testing {

struct Recording {
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

// False with the reason in `why_not` unless the file is 16-bit mono PCM.
bool read_wav(const std::string& path, Recording& recording, std::string& why_not);

struct Tone {
  size_t start;   // first sample
  size_t length;  // samples, none of them silent
  double hz;      // from the first to the last zero crossing
};

std::vector<Tone> find_tones(const Recording& recording);

inline double seconds(const Recording& recording, size_t samples) {
  return double(samples) / recording.rate;
}

// The samples of `tones` tones back to back at the recorder's rate, timed by
// their ticks with the fraction carried (a whole sample short at most).
constexpr size_t samples_of_tones(uint64_t tones) {
  return static_cast<size_t>(tones * SpeakerTone::kToneTicks * SpeakerTone::kToneTickDivisor *
                             kSampleRate / kTimerInputHz);
}

}  // namespace sentrik::terminal::testing
