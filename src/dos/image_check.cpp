/*
 * Folds an image into one 16-bit sum; sealing solves for the last word, and checking repeats the
 * whole sum.
 */
#include "dos/image_check.h"

namespace sentrik::dos {

namespace {

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint16_t rotated_left(uint16_t sum) { return static_cast<uint16_t>(sum << 1 | sum >> 15); }

uint16_t sum_of(const uint8_t* words, size_t count) {
  uint16_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint16_t>(rotated_left(sum) + word_at(words + 2 * i));
  return sum;
}

}  // namespace

void seal_image(uint8_t* image, size_t size) {
  const size_t words = size / 2;
  // The final step rotates the sum before adding, so the last word negates the rotated sum: 8001h
  // rotates to 0003h, giving FFFDh.
  const uint16_t last = static_cast<uint16_t>(-rotated_left(sum_of(image, words - 1)));
  image[2 * words - 2] = static_cast<uint8_t>(last);
  image[2 * words - 1] = static_cast<uint8_t>(last >> 8);
}

bool image_intact(const uint8_t* image, size_t size) { return size % 2 == 0 && sum_of(image, size / 2) == 0; }

}  // namespace sentrik::dos
