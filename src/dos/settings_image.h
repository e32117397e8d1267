// The settings block as the image holds it; see settings_block.h.
#pragma once

#include "dos/settings_block.h"

namespace sentrik::dos {

// Defined in its own file, so that the compiler cannot take the values of
// the unconfigured image for constants.
extern const SettingsBlock settings_in_image;

}  // namespace sentrik::dos
