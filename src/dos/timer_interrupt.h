// The program's own INT 08h handler (timer_stub.S): on every timer tick it
// runs the tick handler, then either ends the interrupt itself or jumps on
// to the system's handler, which ends it and keeps the time of day.
#pragma once

#include "console/pc.h"

namespace sentrik::dos {

// Puts the stub in the vector, keeping the system's handler to chain to.
void take_timer_interrupt();
// The system's handler back in the vector.
void give_back_timer_interrupt();

// With ticks held. nullptr: every tick goes on to the system's handler.
void set_timer_tick_handler(TickHandler handler, void* context);
// From the tick handler: this tick goes on to the system's handler.
void pass_this_tick_on();

}  // namespace sentrik::dos
