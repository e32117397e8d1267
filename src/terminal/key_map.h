// Keys as the terminal gives them (bytes and ncurses keypad codes) turned into
// the PC's key codes: character in the low byte, scan code in the high byte.
#pragma once

#include <optional>

#include "console/pc.h"

namespace sentrik::terminal {

// `key` is what wgetch returned: a byte 0-255 or a KEY_* code. Bytes above
// 126 (pieces of UTF-8) come back as keys that no PC key gives, which the line
// editor ignores. Keypad codes with no PC key (a resize, the mouse) give none.
std::optional<KeyCode> pc_key(int key);

}  // namespace sentrik::terminal
