// --sound console: the Linux virtual console's own speaker. KIOCSOUND takes
// the timer's divisor, but the kernel hands it to the speaker as whole
// hertz, so 1492 (799.7 Hz) sounds as 1493 (799.2 Hz); 0 stops it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "posix/result.h"
#include "terminal/speaker_output.h"

namespace sentrik::terminal {

class ConsoleSpeaker final : public SpeakerOutput {
 public:
  // `tty_fd` is the terminal's, and stays the caller's. The speaker, or why
  // the terminal is no virtual console or may not sound it.
  static Result<std::unique_ptr<ConsoleSpeaker>> open(int tty_fd);
  ~ConsoleSpeaker() override { speaker_off(); }  // never left sounding, whatever ends the run

  void speaker_on(uint16_t divisor) override;
  void speaker_off() override;
  void tick(uint32_t) override {}
  void finish() override { speaker_off(); }
  void abandon() override { speaker_off(); }

 private:
  explicit ConsoleSpeaker(int tty_fd) : tty_fd_(tty_fd) {}

  int tty_fd_;
};

}  // namespace sentrik::terminal
