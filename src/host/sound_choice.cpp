#include "host/sound_choice.h"

#include <unistd.h>

#include <cstdio>

#include "terminal/bell_output.h"
#include "terminal/silent_output.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

SoundChoice choose_sound(terminal::SoundMode mode, const std::string& sound_file, bool verbose,
                         terminal::TerminalBell& bell) {
  const terminal::TerminalOutputs own{
      [&bell] { return std::make_unique<terminal::BellOutput>(bell); },
      [] { return std::make_unique<terminal::SilentOutput>(); }};
  SoundChoice choice;
  // The console speaker is the terminal's own: the one the lock draws on.
  choice.output = terminal::open_sound(
      mode, STDOUT_FILENO, sound_file, own,
      [verbose](const std::string& line) {
        if (verbose) std::fprintf(stderr, "sentrik: %s\n", line.c_str());
      },
      choice.error);
  return choice;
}

}  // namespace sentrik::host
