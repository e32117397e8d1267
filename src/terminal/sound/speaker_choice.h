// --sound MODE and --sound-file FILE.wav: which output the speaker goes to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "posix/result.h"
#include "terminal/speaker_output.h"

namespace sentrik::terminal {

enum class SoundMode { kAuto, kConsole, kAlsa, kBell, kOff };

// "auto", "console", "alsa", "bell" or "off"; false for anything else.
bool parse_sound_mode(std::string_view word, SoundMode& mode);
// The word for `mode`, as parse_sound_mode reads it.
std::string_view sound_mode_word(SoundMode mode);

// Where the speaker goes: an output, and whether the terminal's bell rings
// at the start of each run of tones (the terminal PC rings it).
struct Sound {
  std::unique_ptr<SpeakerOutput> output;
  bool bell = false;
};

// The sound for `mode`, with the recording to `sound_file` beside it unless
// that is empty. auto takes the console speaker, else ALSA, else the bell, and
// tells `report` once of each backend it passes over, with the reason. Why
// not, when the backend asked for by name or the recording cannot be had.
Result<Sound> open_sound(SoundMode mode, int tty_fd, const std::string& sound_file,
                         const std::function<void(const std::string&)>& report);

}  // namespace sentrik::terminal
