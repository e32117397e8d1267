// One lock run driven by arbitrary bytes turned into keys, with the
// invariants every run must keep. Shared by the random test and the fuzzer.
// The fuzzer, for speed, stops a run once its outcome is decided: at the
// fifth wrong password's answer, after which the alarm runs the same whatever
// the keys (the random test and the alarm's own tests run it whole).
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

enum class RunUntil { kEnd, kOutcome };

namespace key_sequence {
constexpr int kFirstHiddenRow = 14;  // the prompt's row and those under it
constexpr size_t kFailureLimit = 5;

struct OutcomeDecided {};

// Answers as the plain password does, and with RunUntil::kOutcome ends the
// run after the last wrong answer.
class StoppingCheck final : public PasswordCheck {
 public:
  StoppingCheck(PlainPassword& check, RunUntil until) : check_(check), until_(until) {}
  bool matches(Text entry_field) override {
    const bool matched = check_.matches(entry_field);
    if (!matched && until_ == RunUntil::kOutcome && check_.asked().size() == kFailureLimit)
      throw OutcomeDecided{};
    return matched;
  }

 private:
  PlainPassword& check_;
  RunUntil until_;
};
}  // namespace key_sequence

// Returns an empty string when every invariant held, else what broke.
inline std::string run_key_sequence(const uint8_t* data, size_t size,
                                    RunUntil until = RunUntil::kEnd) {
  using namespace key_sequence;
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
  // Before the alarm, rows 14 and below hold only the hidden prompt: the
  // cells there that show text are counted as they are stored.
  constexpr int kHiddenRows = kScreenRows - kFirstHiddenRow + 1;
  bool shows_text[kHiddenRows][kScreenColumns] = {};
  int showing_text = 0;
  pc.on_store = [&](int row, int column, Cell cell) {
    if (row < kFirstHiddenRow) return;
    const bool shows = cell.character != ' ' && cell.attribute != 0x00;
    bool& showed = shows_text[row - kFirstHiddenRow][column - 1];
    showing_text += int{shows} - int{showed};
    showed = shows;
  };
  pc.on_key_taken = [&](KeyCode) {
    if (showing_text == 0 || !broken.empty()) return;
    for (int r = kFirstHiddenRow; r <= kScreenRows && broken.empty(); ++r)
      for (bool shows : shows_text[r - kFirstHiddenRow])
        if (shows) {
          broken = "visible text under the notice at row " + std::to_string(r);
          break;
        }
  };
  const std::string owner = "Fuzz";
  StoppingCheck stopping(check, until);
  LockSettings settings{Text{owner.data(), owner.size()}, stopping};
  try {
    const LockResult result = run_lock(pc, settings, entry);
    alarm_started = result == LockResult::kAlarm;
    if (!pc.handed_back()) broken = "not handed back";
    if (pc.speaker_sounding() || pc.timer_divisor() != kSystemTimerDivisor)
      broken = "speaker or timer left running";
    const bool matched = !check.asked().empty() && check.asked().back() == password;
    if (matched == alarm_started) broken = "result does not follow the comparisons";
    if (alarm_started && check.asked().size() != kFailureLimit) broken = "alarm after other than five";
  } catch (const OutcomeDecided&) {
    // The alarm is decided; the run was stopped before it.
  } catch (const std::logic_error&) {
    // The keys ran out before the run could end: the lock is still waiting.
    if (check.asked().size() >= kFailureLimit) broken = "still asking after five wrong passwords";
  }
  if (check.asked().size() > kFailureLimit) broken = "asked more than five times";
  if (!pc.faults().empty()) broken = pc.faults().front();
  return broken;
}

}  // namespace sentrik::testing
