// What a peer sends reaches a log line as text: no control of the terminal
// or the journal gets through, and no length beyond the bound.
#include "posix/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace sentrik {
namespace {

TEST(Printable, EscapesEveryByteButPrintableAsciiAndBoundsTheLength) {
  const struct {
    std::string bytes;
    const char* shown;
  } cases[] = {
      {"c1", "c1"},
      {"", ""},
      {"a b~", "a b~"},
      {"2\nsentrik: the machine is locked", "2\\x0asentrik: the machine is locked"},  // a forged line
      {"\x1b[2J\r\t", "\\x1b[2J\\x0d\\x09"},                                         // a screen clear
      {std::string("\0\x7f", 2), "\\x00\\x7f"},
      {"\xc2\x9b" "31m\xff", "\\xc2\\x9b31m\\xff"},  // C1's CSI, UTF-8 or not
      {"back\\x1b", "back\\\\x1b"},                  // a backslash cannot forge an escape
      {std::string(64, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {std::string(65, 'x') + "\n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (66 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.bytes), c.shown);
  EXPECT_EQ(printable(std::string(100000, '\n')).size(), 4 * 64 + std::string("... (100000 bytes)").size());
}

}  // namespace
}  // namespace sentrik
