#include "host/sound_choice.h"

#include <unistd.h>

#include <cstdio>

#include "terminal/bell_output.h"
#include "terminal/silent_output.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

SoundChoice choose_sound(const std::string& mode, const std::string& sound_file, bool verbose,
                         terminal::TerminalBell& bell) {
  terminal::SoundMode sound_mode;
  if (!terminal::parse_sound_mode(mode, sound_mode)) {
    return {nullptr, "unknown --sound mode '" + mode + "' (known: auto, console, alsa, bell, off)"};
  }
  const terminal::TerminalOutputs own{
      [&bell] { return std::make_unique<terminal::BellOutput>(bell); },
      [] { return std::make_unique<terminal::SilentOutput>(); }};
  SoundChoice choice;
  // The console speaker is the terminal's own: the one the lock draws on.
  choice.output = terminal::open_sound(
      sound_mode, STDOUT_FILENO, sound_file, own,
      [verbose](const std::string& line) {
        if (verbose) std::fprintf(stderr, "sentrik: %s\n", line.c_str());
      },
      choice.error);
  return choice;
}

}  // namespace sentrik::host
