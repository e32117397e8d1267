// The PC character set (code page 437) and Unicode, both ways.
#pragma once

#include <cstdint>
#include <optional>

namespace sentrik::terminal {

// The glyph a PC screen shows for `code`; code 0 and 255 show as blanks.
char32_t cp437_to_unicode(uint8_t code);

// The code whose glyph is `c`, if code page 437 has one. Control characters
// have none: on the screen the low codes are glyphs (a smiling face for 1).
std::optional<uint8_t> unicode_to_cp437(char32_t c);

// What a terminal without UTF-8 shows for `code`: itself for printable
// ASCII, a blank for the blanks, '?' for every other glyph.
char cp437_to_ascii(uint8_t code);

}  // namespace sentrik::terminal
