// What a lock run sounds, in samples of its recording: one beep, and the
// fifth wrong password's beep with the alarm after it (one unbroken tone,
// 12.6054 s).
#pragma once

#include <cstddef>

#include "lock/intruder_alarm.h"
#include "terminal/sound/tests/wav_measure.h"

namespace sentrik::host::testing {

constexpr size_t kBeepSamples = terminal::testing::samples_of_tones(1);  // 0.2472 s
constexpr size_t kAlarmSamples = terminal::testing::samples_of_tones(1 + kAlarmCycles);

}  // namespace sentrik::host::testing
