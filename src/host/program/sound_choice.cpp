#include "host/program/sound_choice.h"

#include <unistd.h>

#include <cstdio>

namespace sentrik::host {

Result<terminal::Sound> choose_sound(terminal::SoundMode mode, const std::string& sound_file,
                                     bool verbose) {
  // The console speaker is the terminal's own: the one the lock draws on.
  return terminal::open_sound(mode, STDOUT_FILENO, sound_file, [verbose](const std::string& line) {
    if (verbose) std::fprintf(stderr, "sentrik: %s\n", line.c_str());
  });
}

}  // namespace sentrik::host
