/*
 * Checks that TypeAhead turns LF back into CR only for bytes typed ahead while Enter was being
 * translated, and passes the other bytes here unchanged.
 */
#include "terminal/type_ahead.h"

#include <gtest/gtest.h>

#include <string>

namespace sentrik::terminal {
namespace {

TEST(TypeAhead, LfIsEnterOnlyWithinTheBytesTypedAheadUnderIcrnl) {
  struct Case {
    const char* name;
    size_t typed_ahead;
    bool enter_became_lf;
    std::string read;  // what the terminal gives, typed ahead and after
    std::string typed;
  };
  const Case cases[] = {
      {"Enter typed ahead, then Ctrl+J", 3, true, "ab\n\n", "ab\r\n"},
      {"CR typed ahead stays CR", 2, true, "\r\n\n", "\r\r\n"},
      {"without ICRNL, LF was typed as LF", 3, false, "ab\n\n", "ab\n\n"},
      {"nothing typed ahead", 0, true, "\n", "\n"},
  };
  for (const Case& c : cases) {
    TypeAhead type_ahead(c.typed_ahead, c.enter_became_lf);
    std::string typed;
    // One call per byte, in order, since the position decides: with 3 typed ahead, the first LF of
    // "ab\n\n" is byte 3 and becomes CR, the second is byte 4 and stays.
    for (char byte : c.read) typed += static_cast<char>(type_ahead.as_typed(static_cast<uint8_t>(byte)));
    EXPECT_EQ(typed, c.typed) << c.name;
  }
}

}  // namespace
}  // namespace sentrik::terminal
