// Runs of words in video memory, as the string instructions make them, and
// snow-free on a colour card that needs it.
#pragma once

#include <cstdint>

namespace sentrik::dos {

// Where each access waits for a retrace: the display's status port (0: no
// wait, straight string moves) and its bit of the vertical retrace (0 where
// there is none to go by).
struct RetraceWait {
  uint16_t status_port;
  uint8_t vertical_bit;
};

struct FarWords {
  uint16_t segment;
  uint16_t offset;
};

// `count` words, at least 1, with interrupts on.
void fill_words(RetraceWait wait, FarWords to, uint16_t count, uint16_t word);
// Forward, so that a run moved to a lower offset never reads a word it
// wrote.
void copy_words(RetraceWait wait, FarWords to, FarWords from, uint16_t count);

}  // namespace sentrik::dos
