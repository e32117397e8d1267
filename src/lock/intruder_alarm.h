// What the fifth wrong password sets off: warning lines and a beep, over and
// over, heard as one unbroken tone.
#pragma once

#include <cstdint>

#include "console/speaker_tone.h"
#include "console/text_console.h"

namespace sentrik {

constexpr uint8_t kAlarmCycles = 50;

// One cycle; `cycles_done` counts them. Returns true after the last one.
bool alarm_cycle(TextConsole& console, SpeakerTone& tone, uint8_t& cycles_done);

// Starts where the cursor stands; returns after the last cycle, leaving its
// lines on the screen.
void intruder_alarm(TextConsole& console, SpeakerTone& tone);

}  // namespace sentrik
