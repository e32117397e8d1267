// One run of the program's lock for a test: on a pseudo-terminal of its own,
// silent but recorded (--sound off --sound-file), entries typed one at a
// time as a person would, the beeps counted from the recording afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/tests/program_run.h"
#include "host/tests/lock_sounds.h"
#include "terminal/sound/tests/wav_measure.h"

namespace sentrik::host::testing {

class LockSession {
 public:
  // `command` is the program and its arguments; the sound arguments are
  // added, with the recording at `recording`.
  LockSession(std::vector<std::string> command, const std::vector<std::string>& environment,
              std::string recording);

  // `typed` and Enter, then a wait until its beep has ended.
  void enter(const std::string& typed);
  // Keys typed at once, as fast as the terminal takes them: later entries
  // come while the check of an earlier one runs. Then the same wait.
  void type_at_once(const std::string& keys);
  void send_signal(int number) { run_->send_signal(number); }
  // The exit status.
  int end();
  std::string output() { return run_->output(); }
  // Once ended: the tones recorded, and their samples in all (beeps that
  // follow each other at once sound as one tone).
  std::vector<terminal::testing::Tone> tones() const;
  size_t tone_samples() const;

 private:
  std::unique_ptr<ProgramRun> run_;
  std::string recording_;
};

}  // namespace sentrik::host::testing
