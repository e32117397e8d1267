// The check over a whole image of the DOS program, so that damage anywhere
// in a copy, to its code, its texts or its settings, is found before it
// runs. The start-up code makes it first, as an 8086 can (start.S), over
// the image's 16-bit words w[0..n-1], in the field of 2^16 elements built
// on x^16 + x^12 + x^3 + x + 1, where x (2) has order 65535: the sum of the
// words and the sum of w[i] x^(n-1-i) (Horner's rule: times x, add the next
// word) must both be 0, and the image's last two words make them so. That
// is a Reed-Solomon code of distance 3: a change of one or of two words
// anywhere in an image of fewer than 65535 words always shows. (A CRC-32
// does not promise that: at most distances some pair of word changes
// cancels out.) It is no seal against someone who can write the file, who
// could as well write a copy of their own.
// The build seals the image it makes, `sentrik --write-dos` each copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik::dos {

constexpr size_t kImageCheckSize = 4;  // the last two words
constexpr uint16_t kImageCheckField = 0x100B;  // the polynomial's low 16 bits

// Images of whole words, more than two.
void seal_image(uint8_t* image, size_t size);
bool image_intact(const uint8_t* image, size_t size);

}  // namespace sentrik::dos
