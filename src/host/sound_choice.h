// Which speaker output a lock run uses, from --sound and --sound-file.
#pragma once

#include <memory>
#include <string>

#include "terminal/sound/speaker_choice.h"
#include "terminal/result.h"
#include "terminal/speaker_output.h"
#include "terminal/terminal_bell.h"

namespace sentrik::host {

// `mode` is what --sound gave; `sound_file` what --sound-file gave, or
// empty. With `verbose`, the backends that auto passes over are told on
// standard error, once each, with the reason; otherwise auto falls back
// quietly. The output, or why it cannot be had.
Result<std::unique_ptr<terminal::SpeakerOutput>> choose_sound(terminal::SoundMode mode,
                                                              const std::string& sound_file,
                                                              bool verbose, terminal::TerminalBell& bell);

}  // namespace sentrik::host
