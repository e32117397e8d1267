#include "terminal/cell_style.h"

#include <gtest/gtest.h>

namespace sentrik::terminal {
namespace {

struct StyleCase {
  uint8_t attribute;
  int colours;
  CellStyle style;  // foreground, background, bold, reverse, blink, hidden
};

const StyleCase kStyles[] = {
    {0x07, 256, {7, 0, false, false, false, false}},   // light grey on black
    {0x0F, 16, {15, 0, false, false, false, false}},   // white: the bright grey
    {0x0F, 8, {7, 0, true, false, false, false}},      // bold where only 8
    {0x01, 16, {4, 0, false, false, false, false}},    // PC blue is terminal 4
    {0x0C, 16, {9, 0, false, false, false, false}},    // light red
    {0x1E, 16, {11, 4, false, false, false, false}},   // yellow on blue
    {0x4E, 8, {3, 1, true, false, false, false}},      // yellow on red, 8 colours
    {0x87, 16, {7, 0, false, false, true, false}},     // blinking
    {0x00, 16, {0, 0, false, false, false, true}},     // the hidden entry
    {0x77, 16, {7, 7, false, false, false, true}},
    {0x08, 16, {8, 0, false, false, false, false}},    // dark grey on black shows
    {0x70, 0, {-1, -1, false, true, false, false}},    // no colours: reverse
    {0x0F, 0, {-1, -1, true, false, false, false}},
    {0x00, 0, {-1, -1, false, false, false, true}},
};

TEST(CellStyle, MapsAttributesToTheTerminal) {
  for (const StyleCase& c : kStyles) {
    const CellStyle got = cell_style(c.attribute, c.colours);
    SCOPED_TRACE(testing::Message() << std::hex << "attribute " << int{c.attribute} << std::dec
                                    << " with " << c.colours << " colours");
    EXPECT_EQ(got.foreground, c.style.foreground);
    EXPECT_EQ(got.background, c.style.background);
    EXPECT_EQ(got.bold, c.style.bold);
    EXPECT_EQ(got.reverse, c.style.reverse);
    EXPECT_EQ(got.blink, c.style.blink);
    EXPECT_EQ(got.hidden, c.style.hidden);
  }
}

TEST(CellStyle, HiddenExactlyWhenForegroundEqualsBackground) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    const bool same = (attribute & 0x0F) == ((attribute >> 4) & 0x07);
    EXPECT_EQ(cell_style(static_cast<uint8_t>(attribute), 16).hidden, same) << attribute;
  }
}

// A blank shows only its background: it is drawn as the light grey text on
// that background is, whatever its own foreground, brightness or blink, so
// that typing hidden keys over blanks changes no colours.
TEST(CellStyle, ABlankIsDrawnAsTheLightGreyTextOnItsBackground) {
  struct BlankCase {
    uint8_t attribute;
    uint8_t drawn_as;
    int colours;
  };
  const BlankCase cases[] = {
      {0x00, 0x07, 16},  // the hidden entry on black
      {0x0F, 0x07, 16},  // bright white
      {0x8C, 0x07, 16},  // blinking light red
      {0x0F, 0x07, 8},   // no bold where only 8 colours
      {0x11, 0x17, 16},  // hidden on blue keeps the blue
      {0x9E, 0x17, 16},
      {0x70, 0x77, 0},   // reverse where no colours
      {0x08, 0x07, 0},
  };
  for (const BlankCase& c : cases) {
    const CellStyle got = blank_style(c.attribute, c.colours);
    const CellStyle want = cell_style(c.drawn_as, c.colours);
    SCOPED_TRACE(testing::Message() << std::hex << "attribute " << int{c.attribute} << std::dec
                                    << " with " << c.colours << " colours");
    EXPECT_EQ(got.foreground, want.foreground);
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.bold, want.bold);
    EXPECT_EQ(got.reverse, want.reverse);
    EXPECT_FALSE(got.blink);
    EXPECT_TRUE(got.hidden);
  }
}

}  // namespace
}  // namespace sentrik::terminal
