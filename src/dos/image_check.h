// The check over a whole image of the DOS program, so that damage anywhere
// in a copy, to its code, its texts or its settings, is found before it
// runs. The start-up code makes it first, as an 8086 can (start.S): each
// 16-bit word of the image is added to the sum so far rotated left by one
// bit, and the last word makes the sum 0. A change within any one word
// always shows, as rotating and adding the same word keep two sums apart.
// The build seals the image it makes, `sentrik --write-dos` each copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik::dos {

constexpr size_t kImageCheckSize = 2;  // the last word

// Images of whole words, more than one.
void seal_image(uint8_t* image, size_t size);
bool image_intact(const uint8_t* image, size_t size);

}  // namespace sentrik::dos
