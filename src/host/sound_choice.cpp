#include "host/sound_choice.h"

#include "terminal/bell_output.h"
#include "terminal/silent_output.h"

namespace sentrik::host {

SoundChoice choose_sound(const std::string& mode, terminal::TerminalBell& bell) {
  // Until the console speaker and ALSA outputs exist, auto is the bell.
  if (mode == "auto" || mode == "bell") return {std::make_unique<terminal::BellOutput>(bell), ""};
  if (mode == "off") return {std::make_unique<terminal::SilentOutput>(), ""};
  if (mode == "console" || mode == "alsa") {
    return {nullptr, "--sound " + mode + " is not available in this build; use bell or off"};
  }
  return {nullptr, "unknown --sound mode '" + mode + "' (known: auto, console, alsa, bell, off)"};
}

}  // namespace sentrik::host
