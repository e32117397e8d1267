// No sound at all; the lock keeps the same timing, since the ticks still run.
#pragma once

#include "terminal/speaker_output.h"

namespace sentrik::terminal {

class SilentOutput final : public SpeakerOutput {
 public:
  void speaker_on(uint16_t) override {}
  void speaker_off() override {}
  void tick(uint32_t) override {}
  void finish() override {}
  void abandon() override {}
};

}  // namespace sentrik::terminal
