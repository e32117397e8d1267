// The terminal's input bytes turned into PC key codes by the standard syntax
// of escape sequences, so that nothing is guessed: a sequence the key table
// knows gives its key; every other complete sequence (CSI, SS3, the strings
// OSC, DCS, SOS, PM and APC, nF) and every Alt combination (ESC and a key
// together) gives nothing, swallowed whole. Pure: no input, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/pc.h"

namespace sentrik::terminal {

class KeyDecoder {
 public:
  // The next byte, in the order the terminal sent them: at most one key.
  // ESC and any byte that begins no sequence is Alt with that key. A byte
  // that breaks a begun sequence (a C0 control, DEL, a byte above 127) ends
  // it unfinished and is then a key of its own; ESC within a sequence starts
  // a new one.
  std::optional<KeyCode> feed(uint8_t byte);

  // The terminal has been silent for the escape delay: a lone ESC is the Esc
  // key, any other unfinished sequence is dropped. A terminal sends a
  // sequence in one burst, so this also ends a string the typing would
  // otherwise go on into.
  std::optional<KeyCode> quiet();

  // In the middle of a sequence: quiet() is due after the escape delay.
  bool pending() const { return state_ != State::kGround; }

  // Parameter bytes kept; the longest known sequence needs 4 ("24;5"). A
  // longer run makes the sequence unknown.
  static constexpr size_t kMaxParameters = 8;

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,          // after ESC
    kControl,         // ESC [ (CSI): parameters, intermediates, final
    kSingleShift,     // ESC O (SS3): the same syntax
    kLinuxFunction,   // ESC [ [: the Linux console's F1-F5
    kString,          // ESC ] P X ^ _: up to BEL, or ESC \ (which then gives nothing)
    kIntermediate,    // ESC, intermediates 20h-2Fh, then a final
  };

  std::optional<KeyCode> escape(uint8_t byte);
  std::optional<KeyCode> control_byte(uint8_t byte);
  std::optional<KeyCode> finish(std::optional<KeyCode> key);
  void begin(State state);

  State state_ = State::kGround;
  bool alt_ = false;      // ESC ESC: what follows is Alt-prefixed, nothing
  bool unknown_ = false;  // the sequence can be no known key
  uint8_t parameters_[kMaxParameters] = {};
  size_t length_ = 0;
};

}  // namespace sentrik::terminal
