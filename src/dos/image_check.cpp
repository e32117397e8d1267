#include "dos/image_check.h"

namespace sentrik::dos {

namespace {

struct Sums {
  uint16_t plain = 0;   // the words added
  uint16_t horner = 0;  // times x, then the next word added
};

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint16_t times_x(uint16_t v) {
  return static_cast<uint16_t>(v & 0x8000 ? (v << 1) ^ kImageCheckField : v << 1);
}

uint16_t times(uint16_t a, uint16_t b) {
  uint16_t product = 0;
  for (int bit = 15; bit >= 0; --bit) {
    product = times_x(product);
    if (b >> bit & 1) product ^= a;
  }
  return product;
}

// a^(2^16 - 2), the inverse of a non-zero element.
uint16_t inverse(uint16_t a) {
  uint16_t result = 1;
  for (int bit = 15; bit >= 1; --bit) result = times(times(result, result), a);
  return times(result, result);
}

Sums sums_of(const uint8_t* words, size_t count) {
  Sums sums;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t w = word_at(words + 2 * i);
    sums.plain ^= w;
    sums.horner = times_x(sums.horner) ^ w;
  }
  return sums;
}

}  // namespace

// With a and b the last two words, both sums are 0 when
// a + b = plain and horner x^2 + a x + b = 0: a (x + 1) = horner x^2 + plain.
void seal_image(uint8_t* image, size_t size) {
  const size_t words = size / 2;
  const Sums before = sums_of(image, words - 2);
  const uint16_t a = times(times_x(times_x(before.horner)) ^ before.plain, inverse(3));
  const uint16_t b = a ^ before.plain;
  uint8_t* last = image + 2 * words - 4;
  last[0] = static_cast<uint8_t>(a);
  last[1] = static_cast<uint8_t>(a >> 8);
  last[2] = static_cast<uint8_t>(b);
  last[3] = static_cast<uint8_t>(b >> 8);
}

bool image_intact(const uint8_t* image, size_t size) {
  if (size % 2 != 0 || size <= kImageCheckSize) return false;
  const Sums sums = sums_of(image, size / 2);
  return sums.plain == 0 && sums.horner == 0;
}

}  // namespace sentrik::dos
