#include "dos/settings_image.h"

namespace sentrik::dos {

// No password set: the program refuses until `sentrik --write-dos` has
// written a configured copy.
__attribute__((used)) const SettingsBlock settings_in_image = {
    {kBlockMagic[0], kBlockMagic[1], kBlockMagic[2], kBlockMagic[3], kBlockMagic[4], kBlockMagic[5],
     kBlockMagic[6], kBlockMagic[7]},
    kBlockVersion,
    static_cast<uint8_t>(PasswordState::kNotSet),
    0, 0, {}, {}, {}, {}};

}  // namespace sentrik::dos
