// Ticks held off for a scope: a critical section against the tick handler,
// released on every way out.
#pragma once

#include "console/pc.h"

namespace sentrik {

class TicksHeld {
 public:
  explicit TicksHeld(Pc& pc) : pc_(pc) { pc_.hold_ticks(); }
  ~TicksHeld() { pc_.release_ticks(); }
  TicksHeld(const TicksHeld&) = delete;
  TicksHeld& operator=(const TicksHeld&) = delete;

 private:
  Pc& pc_;
};

}  // namespace sentrik
