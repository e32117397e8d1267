// The bytes typed before the lock took the terminal. The terminal took them
// in with the shell's line settings, and with ICRNL their Enter (CR) became
// LF: within them LF is Enter again. After them LF is Ctrl+J, as typed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik::terminal {

class TypeAhead {
 public:
  TypeAhead() = default;
  TypeAhead(size_t bytes, bool enter_became_lf) : left_(bytes), enter_became_lf_(enter_became_lf) {}

  // Each byte read from the terminal, in order: the byte as it was typed.
  uint8_t as_typed(uint8_t byte) {
    if (left_ == 0) return byte;
    --left_;
    return enter_became_lf_ && byte == kLineFeed ? kCarriageReturn : byte;
  }

 private:
  static constexpr uint8_t kLineFeed = '\n';
  static constexpr uint8_t kCarriageReturn = '\r';

  size_t left_ = 0;
  bool enter_became_lf_ = false;
};

}  // namespace sentrik::terminal
