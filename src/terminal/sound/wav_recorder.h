// --sound-file: the speaker recorded to a WAV file, written from the tone
// ticks themselves so that the file is exact whatever the scheduling. Each
// tick adds its share of samples with the fraction carried; the silences
// between runs of tones, when no tick runs, are written from the clock at
// their real length, when the next tone starts and at the end of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "terminal/sound/monotonic_clock.h"
#include "terminal/sound/square_wave.h"
#include "terminal/sound/wav_file.h"
#include "terminal/speaker_output.h"

namespace sentrik::terminal {

class WavRecorder final : public SpeakerOutput {
 public:
  // The recording starts now; or why the file cannot be made.
  static Result<std::unique_ptr<WavRecorder>> create(const std::string& path,
                                             MonotonicClock clock = monotonic_ns);

  // A tick tells of the period that has just passed, so it must come before
  // that tick's own speaker changes.
  void speaker_on(uint16_t divisor) override;
  void speaker_off() override;
  void tick(uint32_t timer_divisor) override;
  void finish() override;   // the silence up to now, then the file is closed
  void abandon() override;  // closed as it stands
  std::string lost() const override { return lost_; }

 private:
  explicit WavRecorder(MonotonicClock clock);
  void write_silence_until_now();

  MonotonicClock clock_;
  WavFile file_;
  SquareWave wave_;
  uint16_t divisor_ = 0;   // 0 while the gate is closed
  bool timed_by_ticks_ = false;
  uint64_t tick_carry_ = 0;     // timer cycles x rate not yet a whole sample
  int64_t silence_since_ = 0;   // clock time up to which the file is written
  uint64_t silence_carry_ = 0;  // ns x rate not yet a whole sample
  std::string lost_;            // why the file was not kept, once closed
};

}  // namespace sentrik::terminal
