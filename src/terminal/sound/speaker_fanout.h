// Two outputs as one: the WAV recorder beside the output that is heard.
#pragma once

#include <memory>

#include "terminal/speaker_output.h"

namespace sentrik::terminal {

// Hands each call to the first output and then the second, on the caller's thread, so both get the
// same changes in the same order. It owns both outputs and keeps no state of its own.
class SpeakerFanout final : public SpeakerOutput {
 public:
  // Neither pointer may be null: the calls below use both without a check.
  SpeakerFanout(std::unique_ptr<SpeakerOutput> first, std::unique_ptr<SpeakerOutput> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  void speaker_on(uint16_t divisor) override {
    first_->speaker_on(divisor);
    second_->speaker_on(divisor);
  }
  void speaker_off() override {
    first_->speaker_off();
    second_->speaker_off();
  }
  void tick(uint32_t timer_divisor) override {
    first_->tick(timer_divisor);
    second_->tick(timer_divisor);
  }
  void finish() override {
    // An ALSA output drains here, so the second finishes only after that wait.
    first_->finish();
    second_->finish();
  }
  void abandon() override {
    first_->abandon();
    second_->abandon();
  }
  std::string lost() const override {
    const std::string first = first_->lost(), second = second_->lost();
    // The separator appears only between two non-empty texts: "a" and "" give "a", "a" and "b"
    // give "a; b".
    return first.empty() || second.empty() ? first + second : first + "; " + second;
  }

 private:
  std::unique_ptr<SpeakerOutput> first_;
  std::unique_ptr<SpeakerOutput> second_;
};

}  // namespace sentrik::terminal
