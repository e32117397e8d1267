// --sound MODE and --sound-file FILE.wav: which output the speaker goes to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "terminal/result.h"
#include "terminal/speaker_output.h"

namespace sentrik::terminal {

enum class SoundMode { kAuto, kConsole, kAlsa, kBell, kOff };

// "auto", "console", "alsa", "bell" or "off"; false for anything else.
bool parse_sound_mode(std::string_view word, SoundMode& mode);

// The terminal's own outputs, which need its screen; made only when chosen.
struct TerminalOutputs {
  std::function<std::unique_ptr<SpeakerOutput>()> bell;
  std::function<std::unique_ptr<SpeakerOutput>()> off;
};

// The output for `mode`, with the recording to `sound_file` beside it unless
// that is empty. auto takes the console speaker, else ALSA, else the bell, and
// tells `report` once of each backend it passes over, with the reason. Why
// not, when the backend asked for by name or the recording cannot be had.
Result<std::unique_ptr<SpeakerOutput>> open_sound(
    SoundMode mode, int tty_fd, const std::string& sound_file, const TerminalOutputs& terminal,
    const std::function<void(const std::string&)>& report);

}  // namespace sentrik::terminal
