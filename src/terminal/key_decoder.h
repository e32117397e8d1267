// The terminal's input bytes turned into PC key codes by the standard syntax
// of escape sequences, so that nothing is guessed: a sequence the key table
// knows gives its key; every other complete sequence (CSI, SS3, the strings
// OSC, DCS, SOS, PM and APC, nF) and every Alt combination (ESC and a key
// sent together, in one read) gives nothing, swallowed whole. ESC and then,
// in a later read, a byte that goes on with no key's sequence is Esc and
// that key: Esc typed quickly before a key. Pure: no input, no clock. The PC
// says where each read of the terminal ended and when the wait for the rest
// of a sequence ran out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/pc.h"

namespace sentrik::terminal {

// What one byte gives: no key, one, or two (Esc, then the key of the byte
// that followed it apart).
class DecodedKeys {
 public:
  void add(KeyCode key) {
    if (count_ < kMost) keys_[count_++] = key;
  }
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  const KeyCode* begin() const { return keys_; }
  const KeyCode* end() const { return keys_ + count_; }

 private:
  static constexpr size_t kMost = 2;
  KeyCode keys_[kMost] = {};
  uint8_t count_ = 0;
};

class KeyDecoder {
 public:
  // With `eight_bit_controls` (a locale that is not UTF-8, where 80h-9Fh
  // are no characters' bytes) the C1 controls that begin or end sequences
  // are read as ESC and their 7-bit byte, together: 9Bh CSI, 8Fh SS3, 90h
  // DCS, 9Dh OSC, 98h SOS, 9Eh PM, 9Fh APC, 9Ch ST.
  explicit KeyDecoder(bool eight_bit_controls = false) : eight_bit_(eight_bit_controls) {}

  // The next byte, in the order the terminal sent them. A byte that breaks
  // a begun sequence (a C0 control, DEL, a byte above 127) ends it
  // unfinished and is then a key of its own; ESC within a sequence starts
  // a new one. LF is Enter (tmux sends it for the keypad's, and Ctrl+J is
  // the line's end in raw mode), but LF right after CR is that Enter's
  // second half, as a terminal in newline mode sends it, whatever reads the
  // two came in: a slow line may part them.
  DecodedKeys feed(uint8_t byte);

  // One read of the terminal ended: what comes next was sent apart. After
  // a lone ESC only `[` and `O` then go on with a sequence (the rest of a
  // key's, over a slow line); any other byte makes it Esc, then is a key.
  void read_ended();

  // The wait that waiting() asks for ran out: a lone ESC is the Esc key,
  // an unfinished sequence is dropped.
  std::optional<KeyCode> quiet();

  enum class Waiting : uint8_t {
    kNothing,
    kForMore,    // a lone ESC, a string or nF: until the terminal is quiet
    kForTheEnd,  // a key's sequence (CSI, SS3) has begun: read to its end
  };
  Waiting waiting() const;
  bool pending() const { return waiting() != Waiting::kNothing; }

  // Parameter bytes kept; the longest known sequence needs 4 ("24;5"). A
  // longer run makes the sequence unknown.
  static constexpr size_t kMaxParameters = 8;
  // The most bytes a sequence holds after its ESC, its end included: one
  // that reaches this unended is dropped there, so that a broken terminal
  // cannot swallow what follows. No key sends more than a few; a string
  // is a terminal's reply and may be longer.
  static constexpr size_t kMaxControlLength = 64;
  static constexpr size_t kMaxStringLength = 1024;

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,          // after ESC
    kControl,         // ESC [ (CSI): parameters, intermediates, final
    kSingleShift,     // ESC O (SS3): the same syntax
    kLinuxFunction,   // ESC [ [: the Linux console's F1-F5
    kString,          // ESC ] P X ^ _: up to BEL, or ST (ESC \, 9Ch)
    kIntermediate,    // ESC, intermediates 20h-2Fh, then a final
  };

  void step(uint8_t byte, DecodedKeys& keys);
  void esc(DecodedKeys& keys);
  void ground(uint8_t byte, DecodedKeys& keys);
  void escape(uint8_t byte, DecodedKeys& keys);
  void in_sequence(uint8_t byte, DecodedKeys& keys);
  std::optional<KeyCode> control_byte(uint8_t byte);
  std::optional<KeyCode> finish(std::optional<KeyCode> key);
  void begin(State state);

  const bool eight_bit_;
  State state_ = State::kGround;
  bool alt_ = false;          // ESC ESC together: what follows is Alt-prefixed, nothing
  bool apart_ = false;        // kEscape: a read ended since the ESC
  bool ends_string_ = false;  // kEscape: the ESC came inside a string (ST's first half)
  bool after_cr_ = false;     // kGround: the last byte was CR
  bool unknown_ = false;      // the sequence can be no known key
  uint8_t parameters_[kMaxParameters] = {};
  size_t parameter_count_ = 0;
  size_t length_ = 0;  // bytes since the ESC
};

}  // namespace sentrik::terminal
