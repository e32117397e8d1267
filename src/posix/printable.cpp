/*
 * Escapes byte by byte, so `most` bounds the input taken: the text shown can be four times as
 * long, plus the closing note.
 */
#include "posix/printable.h"

namespace sentrik {

std::string printable(std::string_view bytes, size_t most) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < bytes.size() && i < most; ++i) {
    // Unsigned, or a byte from 0x80 up could turn negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  if (bytes.size() > most) shown += "... (" + std::to_string(bytes.size()) + " bytes)";
  return shown;
}

}  // namespace sentrik
