// Which speaker output a lock run uses, from --sound.
#pragma once

#include <memory>
#include <string>

#include "terminal/speaker_output.h"
#include "terminal/terminal_bell.h"

namespace sentrik::host {

struct SoundChoice {
  std::unique_ptr<terminal::SpeakerOutput> output;  // null when refused
  std::string error;
};

// `mode` is what --sound gave: auto, console, alsa, bell or off.
SoundChoice choose_sound(const std::string& mode, terminal::TerminalBell& bell);

}  // namespace sentrik::host
