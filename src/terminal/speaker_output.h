// Where the terminal PC's speaker goes: the console speaker, ALSA, the
// terminal bell, a WAV recording, or nowhere. Every call comes with ticks held
// (from the lock's flow or from the tick thread), so calls never overlap.
#pragma once

#include <cstdint>
#include <string>

namespace sentrik::terminal {

class SpeakerOutput {
 public:
  virtual ~SpeakerOutput() = default;

  // The speaker gate opens on a square wave of 1 193 182 / divisor Hz.
  virtual void speaker_on(uint16_t divisor) = 0;
  virtual void speaker_off() = 0;
  // One timer tick of `timer_divisor` input cycles has passed; called on every
  // tick while the timer runs faster than the system's rate.
  virtual void tick(uint32_t timer_divisor) = 0;
  // End of run: let what was sent be heard whole, then close.
  virtual void finish() = 0;
  // A signal ends the run: stop at once.
  virtual void abandon() = 0;
  // After finish or abandon: why what was sent was not kept, for an output
  // that keeps it (a recording); empty when it was, or for one that does not.
  virtual std::string lost() const { return {}; }
};

}  // namespace sentrik::terminal
