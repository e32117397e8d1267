// The settings block as the image holds it; see settings_block.h.
#pragma once

#include "dos/settings_block.h"

namespace sentrik::dos {

extern const SettingsBlock settings_in_image;

// The block, read at its address: the program is optimized as a whole, and
// the values of the unconfigured image must not be taken for constants,
// since --write-dos changes them in the file.
inline const SettingsBlock& image_settings() {
  const SettingsBlock* block = &settings_in_image;
  asm("" : "+r"(block));
  return *block;
}

}  // namespace sentrik::dos
