#include "dos/break_interrupt.h"

#include "dos/bios.h"

// A 16-bit IRET, which tells DOS to go on as if no key had been pressed.
asm(".code16\n"
    ".text\n"
    ".globl sentrik_break_stub\n"
    "sentrik_break_stub:\n"
    "\tiret\n"
    ".code16gcc\n");

extern "C" void sentrik_break_stub();

namespace sentrik::dos {

namespace {
constexpr uint8_t kBreakVector = 0x23;
}

void take_break_interrupt() {
  bios::set_vector(kBreakVector, {bios::offset_of(reinterpret_cast<const void*>(&sentrik_break_stub)),
                                  bios::code_segment()});
}

}  // namespace sentrik::dos
