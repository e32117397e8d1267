// One lock run driven by arbitrary bytes turned into keys, with the
// invariants every run must keep. Shared by the random test and the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "lock/run_lock.h"
#include "console/pc_codes.h"
#include "lock/tests/plain_password.h"
#include "sim/simulated_pc.h"

namespace sentrik::testing {

// Returns an empty string when every invariant held, else what broke.
inline std::string run_key_sequence(const uint8_t* data, size_t size) {
  static constexpr KeyCode kKeys[16] = {
      's', 'e', 'c', 'r', 't', ' ', '"', ',', 0x1E61 /* a */, keys::kEnter,
      keys::kBackspace, keys::kEsc, keys::kLeft, keys::kTab,
      keys::kCtrlBreak, 0x00E9};
  const std::string password = "secret";
  sim::SimulatedPc pc;
  PlainPassword check(password);
  EntryLine entry{};
  uint64_t at = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] & 0x10) at += (data[i] >> 5) * 20000;  // some keys come while tones sound
    pc.type_at(at, kKeys[data[i] & 0x0F]);
  }

  std::string broken;
  bool alarm_started = false;
  pc.on_key_taken = [&](KeyCode) {
    // Before the alarm, rows 14 and below hold only the hidden prompt.
    for (int r = 14; r <= 25 && broken.empty(); ++r)
      for (int c = 1; c <= 80; ++c)
        if (pc.cell(r, c).character != ' ' && pc.cell(r, c).attribute != 0x00) {
          broken = "visible text under the notice at row " + std::to_string(r);
          break;
        }
  };
  const std::string owner = "Fuzz";
  LockSettings settings{Text{owner.data(), owner.size()}, check};
  try {
    const LockResult result = run_lock(pc, settings, entry);
    alarm_started = result == LockResult::kAlarm;
    if (!pc.handed_back()) broken = "not handed back";
    if (pc.speaker_sounding() || pc.timer_divisor() != kSystemTimerDivisor)
      broken = "speaker or timer left running";
    const bool matched = !check.asked().empty() && check.asked().back() == password;
    if (matched == alarm_started) broken = "result does not follow the comparisons";
    if (alarm_started && check.asked().size() != 5) broken = "alarm after other than five";
  } catch (const std::logic_error&) {
    // The keys ran out before the run could end: the lock is still waiting.
    if (check.asked().size() >= 5) broken = "still asking after five wrong passwords";
  }
  if (check.asked().size() > 5) broken = "asked more than five times";
  if (!pc.faults().empty()) broken = pc.faults().front();
  return broken;
}

}  // namespace sentrik::testing
