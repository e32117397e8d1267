// The PC key codes of what a terminal sends: single bytes, and the escape
// sequences the key decoder knows. Character in the low byte, scan code in
// the high byte, 0 for an extended key, as the BIOS gives them on a US
// keyboard with Num Lock on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/pc.h"

namespace sentrik::terminal {

// A byte outside any escape sequence (ESC is the Esc key only once the
// decoder knows it begins none). CR and LF are both Enter. Bytes above 127 (pieces of UTF-8) give keys no
// PC keyboard gives, which the line editor ignores.
KeyCode byte_key(uint8_t byte);

// ESC [ parameters final, or none when the PC has no such key.
std::optional<KeyCode> csi_key(const uint8_t* parameters, size_t length, uint8_t final_byte);

// ESC O final, with no parameters.
std::optional<KeyCode> ss3_key(uint8_t final_byte);

// The Linux console's ESC [ [ final: F1-F5.
std::optional<KeyCode> linux_function_key(uint8_t final_byte);

}  // namespace sentrik::terminal
