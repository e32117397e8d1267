// The lock's beep: one fixed tone, queued and sounded in the background by a
// player that runs on the timer tick. Beeps queued faster than they sound
// follow each other without a gap, heard as one unbroken tone.
#pragma once

#include <cstdint>

#include "console/pc.h"

namespace sentrik {

class SpeakerTone {
 public:
  static constexpr uint16_t kToneDivisor = 1492;       // 1 193 182 / 1492 = 799.7 Hz
  static constexpr uint32_t kToneTickDivisor = 2048;   // 582.6 tone ticks a second
  static constexpr uint16_t kToneTicks = 144;          // 0.2472 s
  static constexpr uint8_t kMaxWaiting = 32;           // behind the sounding tone
  static constexpr uint8_t kTicksPerSystemTick = 32;   // 32 x 2048 = 65536
  static_assert(kToneTickDivisor * kTicksPerSystemTick == kSystemTimerDivisor);

  explicit SpeakerTone(Pc& pc) : pc_(pc) {}

  // Registers the player on the tick; the player starts idle.
  void install();
  // Speaker off, the system's timer rate and tick handling back.
  void remove();

  // Queues one tone; waits only while kMaxWaiting tones wait already.
  void beep();
  // Returns once the last queued tone has finished sounding.
  void wait_for_silence();

 private:
  static void tick(void* self);
  void on_tick();
  void start_playing();

  Pc& pc_;
  // Shared with the tick handler; changed by the flow only with ticks held.
  volatile bool playing_ = false;
  volatile uint8_t waiting_ = 0;
  volatile uint16_t ticks_left_ = 0;
  volatile bool room_wanted_ = false;  // a beep waits for a place in the queue
  // The time of day's share: cycles gone by since the last tick passed on.
  // It runs on across tones and pauses, so that each 65536 cycles pass one
  // tick on, however the tones fall.
  volatile uint32_t cycles_unpassed_ = 0;
};

}  // namespace sentrik
