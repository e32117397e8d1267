/*
 * Checks the code page 437 conversions both ways: chosen glyphs, the upper half against iconv, a
 * round trip through the inverse, characters that must have no code, and the ASCII fallback.
 */
#include "terminal/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace sentrik::terminal {
namespace {

TEST(Cp437, GlyphsOfTheLowCodesAndAscii) {
  const struct {
    uint8_t code;
    char32_t unicode;
  } cases[] = {{0x00, U' '}, {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0D, U'\u266A'},
               {0x1F, U'\u25BC'}, {0x20, U' '},  {0x41, U'A'},    {0x7E, U'~'},
               {0x7F, U'\u2302'}, {0xB3, U'\u2502'}, {0xDB, U'\u2588'}, {0xFF, U'\u00A0'}};
  for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(c.code), c.unicode) << int{c.code};
}

// The upper half checked against the C library's own code page 437 table.
TEST(Cp437, UpperHalfAgreesWithIconv) {
  // The LE form writes no byte order mark, so one character fills exactly the four bytes of `out`.
  iconv_t convert = iconv_open("UTF-32LE", "IBM437");
  if (convert == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 in iconv";
  for (unsigned code = 0x80; code <= 0xFF; ++code) {
    char in = static_cast<char>(code);
    char out[4] = {};
    char* in_p = &in;
    char* out_p = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(convert, &in_p, &in_left, &out_p, &out_left), static_cast<size_t>(-1));
    uint32_t unicode;
    std::memcpy(&unicode, out, sizeof unicode);
    EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(code)), unicode) << std::hex << code;
  }
  iconv_close(convert);
}

TEST(Cp437, EveryGlyphLeadsBackToItsCode) {
  // Code 0 is left out because it gives the same space as 20h, and a space leads back to 20h; 255,
  // the no-break space, is not checked here.
  for (unsigned code = 1; code < 255; ++code) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(code))), code) << code;
  }
}

TEST(Cp437, ControlCharactersAndForeignLettersHaveNoCode) {
  // Code 7Fh is the glyph U+2302, so the DEL character itself has no code.
  for (char32_t c : {U'\t', U'\n', U'\0', U'\x7F', U'\u0141' /* Ł */, U'\u20AC' /* € */}) {
    EXPECT_FALSE(unicode_to_cp437(c).has_value()) << static_cast<uint32_t>(c);
  }
}

// Both blanks, 00h and FFh, become a space; glyphs outside ASCII become '?'.
TEST(Cp437, AsciiFallback) {
  EXPECT_EQ(cp437_to_ascii('A'), 'A');
  EXPECT_EQ(cp437_to_ascii(0x00), ' ');
  EXPECT_EQ(cp437_to_ascii(0xFF), ' ');
  EXPECT_EQ(cp437_to_ascii(0x01), '?');
  EXPECT_EQ(cp437_to_ascii(0xC9), '?');
}

}  // namespace
}  // namespace sentrik::terminal
