// A run of 8-bit character codes that the core reads but never owns.
#pragma once

#include <cstddef>

namespace sentrik {

struct Text {
  const char* chars;
  size_t length;
};

template <size_t N>
constexpr Text literal(const char (&chars)[N]) {
  return Text{chars, N - 1};
}

}  // namespace sentrik
