// Which speaker output a lock run uses, from --sound and --sound-file.
#pragma once

#include <string>

#include "posix/result.h"
#include "terminal/sound/speaker_choice.h"

namespace sentrik::host {

// `mode` is what --sound gave; `sound_file` what --sound-file gave, or
// empty. With `verbose`, the backends that auto passes over are told on
// standard error, once each, with the reason; otherwise auto falls back
// quietly. The sound, or why it cannot be had.
Result<terminal::Sound> choose_sound(terminal::SoundMode mode, const std::string& sound_file,
                                     bool verbose);

}  // namespace sentrik::host
