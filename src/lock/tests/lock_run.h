// A lock run on the simulated PC with what the tests look at recorded.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/speaker_tone.h"
#include "lock/run_lock.h"
#include "console/pc_codes.h"
#include "lock/tests/plain_password.h"
#include "sim/simulated_pc.h"

namespace sentrik::testing {

constexpr uint64_t kSecond = kTimerInputHz;
constexpr uint64_t kToneCycles = uint64_t{SpeakerTone::kToneTicks} * SpeakerTone::kToneTickDivisor;

struct Clear {
  uint64_t time;
  uint8_t attribute;
};

class LockRun {
 public:
  explicit LockRun(std::string password, std::string owner = "Ada")
      : password_(std::move(password)), owner_(std::move(owner)) {
    pc.fill_screen(Cell{'%', 0x1F});  // what the program found
    pc.on_key_taken = [this](KeyCode key) {
      if (key == keys::kEnter) {
        screens_at_enter.push_back(pc.screen());
        enter_times.push_back(pc.now());
      }
    };
    // Only a clear screen writes row 25.
    pc.on_store = [this](int row, int column, Cell cell) {
      if (row == 25 && column == 80) clears.push_back({pc.now(), cell.attribute});
      stores += static_cast<char>(cell.character);
    };
  }

  // Each entry and its Enter typed at once, `spacing` cycles after the last.
  void type_entries(const std::vector<std::string>& entries, uint64_t spacing = kSecond) {
    uint64_t at = 0;
    for (const std::string& e : entries) {
      for (char c : e) pc.type_at(at, static_cast<uint8_t>(c));
      pc.type_at(at, keys::kEnter);
      at += spacing;
    }
  }

  LockResult run() {
    LockSettings settings{Text{owner_.data(), owner_.size()}, password_};
    return run_lock(pc, settings, entry);
  }

  const std::vector<std::string>& fields_asked() const { return password_.asked(); }

  sim::SimulatedPc pc;
  EntryLine entry{};
  std::vector<sim::Screen> screens_at_enter;
  std::vector<uint64_t> enter_times;
  std::vector<Clear> clears;
  std::string stores;  // every character stored, in order

 private:
  PlainPassword password_;
  std::string owner_;
};

inline std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

inline std::string row_of(const sim::Screen& screen, int row) {
  std::string text;
  for (const Cell& c : screen[row - 1]) text += static_cast<char>(c.character);
  return text;
}

}  // namespace sentrik::testing
