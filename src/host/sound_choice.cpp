/*
 * Hands the lock's sound options to terminal::open_sound, along with factories for the bell and
 * silent outputs and a sink for its messages, which are printed only with `verbose`.
 */
#include "host/sound_choice.h"

#include <unistd.h>

#include <cstdio>

#include "terminal/bell_output.h"
#include "terminal/silent_output.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

Result<std::unique_ptr<terminal::SpeakerOutput>> choose_sound(terminal::SoundMode mode,
                                                              const std::string& sound_file,
                                                              bool verbose, terminal::TerminalBell& bell) {
  // The bell is captured by reference, so it must still exist whenever the first factory is
  // called.
  const terminal::TerminalOutputs own{
      [&bell] { return std::make_unique<terminal::BellOutput>(bell); },
      [] { return std::make_unique<terminal::SilentOutput>(); }};
  // The console speaker is the terminal's own: the one the lock draws on.
  return terminal::open_sound(mode, STDOUT_FILENO, sound_file, own, [verbose](const std::string& line) {
    if (verbose) std::fprintf(stderr, "sentrik: %s\n", line.c_str());
  });
}

}  // namespace sentrik::host
