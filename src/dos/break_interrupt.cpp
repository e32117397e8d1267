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
constexpr uint8_t kDosBreakVector = 0x23;
constexpr uint8_t kBiosBreakVector = 0x1B;
bios::FarPointer bios_break_found;
}  // namespace

void take_break_interrupts() {
  const bios::FarPointer stub{bios::offset_of(reinterpret_cast<const void*>(&sentrik_break_stub)),
                              bios::code_segment()};
  bios_break_found = bios::get_vector(kBiosBreakVector);
  bios::set_vector(kBiosBreakVector, stub);
  bios::set_vector(kDosBreakVector, stub);
}

void give_back_break_interrupts() { bios::set_vector(kBiosBreakVector, bios_break_found); }

}  // namespace sentrik::dos
