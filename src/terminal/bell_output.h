// The speaker as the terminal bell: one BEL at the start of each run of
// tones, rung by the thread that draws (the bell has no pitch or length).
#pragma once

#include "terminal/speaker_output.h"
#include "terminal/terminal_bell.h"

namespace sentrik::terminal {

class BellOutput final : public SpeakerOutput {
 public:
  explicit BellOutput(TerminalBell& bell) : bell_(bell) {}

  void speaker_on(uint16_t) override {
    if (!sounding_) bell_.request();
    sounding_ = true;
  }
  void speaker_off() override { sounding_ = false; }
  void tick(uint32_t) override {}
  void finish() override { sounding_ = false; }
  void abandon() override { sounding_ = false; }

 private:
  TerminalBell& bell_;
  bool sounding_ = false;
};

}  // namespace sentrik::terminal
