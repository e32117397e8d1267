#include "dos/video_memory.h"

namespace sentrik::dos {

namespace {

// A look at the status port lets a row go in the vertical retrace: a 386
// writes it well within the millisecond of blanking that follows the
// retrace bit.
constexpr uint32_t kWordsPerLook = 80;

}  // namespace

// The memory of a colour adapter snows when the processor and the display
// reach it together. At the start of a horizontal retrace (status bit 0
// from 0 to 1) one word goes. In the vertical retrace (status bit 3, 1 ms,
// which the display's blanking outlasts by more than another millisecond)
// words go in runs, one string instruction after each look at the status.
// Interrupts are off only while waiting for the start of a horizontal
// retrace, at most one scan line, so that it is not missed; with them off
// any longer, timer ticks would be lost.
//
// The loop of a run: DX the status port (0: one string instruction for
// all), AH the vertical bit, EBX the words left (at least 1), ES:EDI where
// they go; `one` moves one word, `many` ECX words; AL and ECX are scratch.
#define SENTRIK_RUN(one, many)              \
  "testw %%dx, %%dx\n\t"                    \
  "jnz 1f\n\t"                              \
  "movl %%ebx, %%ecx\n\t" many "\n\t"       \
  "jmp 6f\n"                                \
  "1:\tinb %%dx, %%al\n\t"                  \
  "testb %%ah, %%al\n\t"                    \
  "jz 3f\n\t"                               \
  "movl %%ebx, %%ecx\n\t"                   \
  "cmpl %[look], %%ecx\n\t"                 \
  "jbe 2f\n\t"                              \
  "movl %[look], %%ecx\n"                   \
  "2:\tsubl %%ecx, %%ebx\n\t" many "\n\t"   \
  "jmp 5f\n"                                \
  "3:\ttestb $1, %%al\n\t"                  \
  "jnz 1b\n\t"                              \
  "cli\n"                                   \
  "4:\tinb %%dx, %%al\n\t"                  \
  "testb $1, %%al\n\t"                      \
  "jz 4b\n\t" one "\n\t"                    \
  "sti\n\t"                                 \
  "decl %%ebx\n"                            \
  "5:\ttestl %%ebx, %%ebx\n\t"              \
  "jnz 1b\n"                                \
  "6:"

void fill_words(RetraceWait wait, FarWords to, uint16_t count, uint16_t word) {
  uint32_t offset = to.offset;
  uint32_t left = count;
  uint32_t value = word;  // in AX for each store, with the status kept in SI meanwhile
  uint32_t scratch = to.segment;
  uint16_t status = uint16_t{wait.vertical_bit} << 8;
  asm volatile("pushw %%es\n\tmovw %%cx, %%es\n"
               SENTRIK_RUN("xchgw %%ax, %%si\n\tstosw\n\txchgw %%ax, %%si",
                           "xchgw %%ax, %%si\n\trep stosw\n\txchgw %%ax, %%si")
               "\n\tpopw %%es"
               : "+D"(offset), "+b"(left), "+S"(value), "+c"(scratch), "+a"(status)
               : "d"(wait.status_port), [look] "i"(kWordsPerLook)
               : "cc", "memory");
}

void copy_words(RetraceWait wait, FarWords to, FarWords from, uint16_t count) {
  uint32_t to_offset = to.offset;
  uint32_t from_offset = from.offset;
  uint32_t left = count;
  uint32_t segments = from.segment | uint32_t{to.segment} << 16;
  uint16_t status = uint16_t{wait.vertical_bit} << 8;
  asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %%cx, %%ds\n\tshrl $16, %%ecx\n\tmovw %%cx, %%es\n"
               SENTRIK_RUN("movsw", "rep movsw")
               "\n\tpopw %%es\n\tpopw %%ds"
               : "+D"(to_offset), "+S"(from_offset), "+b"(left), "+c"(segments), "+a"(status)
               : "d"(wait.status_port), [look] "i"(kWordsPerLook)
               : "cc", "memory");
}

#undef SENTRIK_RUN

}  // namespace sentrik::dos
