#include "dos/timer_interrupt.h"

#include "dos/bios.h"

// Shared with timer_stub.S, which reads the chain target with a CS
// override and the pass-on flag after the tick handler returns.
extern "C" {
void sentrik_timer_stub();
void sentrik_timer_tick();
sentrik::dos::bios::FarPointer sentrik_system_timer;
volatile uint8_t sentrik_tick_passed_on;
}

namespace sentrik::dos {

namespace {
constexpr uint8_t kTimerVector = 0x08;
TickHandler tick_handler;
void* tick_context;
}  // namespace

void take_timer_interrupt() {
  bios::interrupts_off();
  tick_handler = nullptr;
  tick_context = nullptr;
  sentrik_tick_passed_on = 0;
  sentrik_system_timer = bios::get_vector(kTimerVector);
  bios::set_vector(kTimerVector, {bios::offset_of(reinterpret_cast<const void*>(&sentrik_timer_stub)),
                                  bios::code_segment()});
  bios::interrupts_on();
}

void give_back_timer_interrupt() {
  bios::interrupts_off();
  bios::set_vector(kTimerVector, sentrik_system_timer);
  bios::interrupts_on();
}

void set_timer_tick_handler(TickHandler handler, void* context) {
  tick_handler = handler;
  tick_context = context;
}

void pass_this_tick_on() { sentrik_tick_passed_on = 1; }

}  // namespace sentrik::dos

// Called by the stub on its own stack, interrupts off.
extern "C" void sentrik_timer_tick() {
  using namespace sentrik::dos;
  if (tick_handler == nullptr) {
    pass_this_tick_on();
    return;
  }
  tick_handler(tick_context);
}
