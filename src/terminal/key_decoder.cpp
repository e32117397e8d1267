#include "terminal/key_decoder.h"

#include "console/pc_codes.h"
#include "terminal/key_table.h"

namespace sentrik::terminal {

namespace {

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kStringTerminator = '\\';  // after ESC

// The 8-bit controls that begin or end sequences.
constexpr uint8_t kC1Dcs = 0x90;
constexpr uint8_t kC1Sos = 0x98;
constexpr uint8_t kC1Csi = 0x9B;
constexpr uint8_t kC1St = 0x9C;
constexpr uint8_t kC1Osc = 0x9D;
constexpr uint8_t kC1Pm = 0x9E;
constexpr uint8_t kC1Apc = 0x9F;
constexpr uint8_t kC1Ss3 = 0x8F;

constexpr bool is_parameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool is_intermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

// OSC, DCS, SOS, PM and APC after ESC.
constexpr bool begins_string(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

// What no sequence holds: the C0 controls, DEL and the bytes above 127.
constexpr bool breaks_sequence(uint8_t byte) { return byte < 0x20 || byte >= chars::kDelete; }

}  // namespace

DecodedKeys KeyDecoder::feed(uint8_t byte) {
  DecodedKeys keys;
  if (eight_bit_ && eight_bit_control(byte, keys)) return keys;
  switch (state_) {
    case State::kGround: ground(byte, keys); break;
    case State::kEscape: escape(byte, keys); break;
    default: in_sequence(byte, keys); break;
  }
  return keys;
}

void KeyDecoder::read_ended() {
  if (state_ == State::kEscape) apart_ = true;
  after_cr_ = false;
}

std::optional<KeyCode> KeyDecoder::quiet() {
  const bool lone_esc = state_ == State::kEscape && !ends_string_;
  finish();
  after_cr_ = false;
  if (lone_esc) return keys::kEsc;
  return std::nullopt;
}

KeyDecoder::Waiting KeyDecoder::waiting() const {
  switch (state_) {
    case State::kGround: return Waiting::kNothing;
    case State::kControl:
    case State::kSingleShift:
    case State::kLinuxFunction: return Waiting::kForTheEnd;
    case State::kEscape:
    case State::kString:
    case State::kIntermediate: break;
  }
  return Waiting::kForMore;
}

void KeyDecoder::ground(uint8_t byte, DecodedKeys& keys) {
  if (byte == chars::kEsc) {
    begin(State::kEscape);
    return;
  }
  const bool second_half = after_cr_ && byte == kLineFeed;
  after_cr_ = byte == chars::kEnter;
  if (!second_half) keys.add(byte_key(byte));
}

void KeyDecoder::escape(uint8_t byte, DecodedKeys& keys) {
  if (ends_string_ && byte == kStringTerminator) {
    finish();
    return;
  }
  if (byte == '[') return begin(State::kControl);
  if (byte == 'O') return begin(State::kSingleShift);
  if (!apart_ && begins_string(byte)) return begin(State::kString);
  if (!apart_ && is_intermediate(byte)) return begin(State::kIntermediate);
  // Any other byte, ESC, Enter and DEL included: the ESC was the Esc key
  // (unless it ended a string), and the byte is read as if it came alone.
  const bool was_esc_key = !ends_string_;
  finish();
  if (was_esc_key) keys.add(keys::kEsc);
  ground(byte, keys);
}

void KeyDecoder::in_sequence(uint8_t byte, DecodedKeys& keys) {
  if (byte == chars::kEsc) {
    const bool in_string = state_ == State::kString;
    begin(State::kEscape);
    ends_string_ = in_string;
    return;
  }
  if (state_ == State::kString && byte == kBel) return finish();
  if (breaks_sequence(byte)) {
    finish();
    ground(byte, keys);
    return;
  }
  ++length_;
  switch (state_) {
    case State::kControl:
    case State::kSingleShift:
      if (const std::optional<KeyCode> key = control_byte(byte)) keys.add(*key);
      break;
    case State::kLinuxFunction:
      finish();
      if (const std::optional<KeyCode> key = linux_function_key(byte)) keys.add(*key);
      break;
    case State::kIntermediate:
      if (!is_intermediate(byte)) finish();
      break;
    case State::kString:
    case State::kGround:
    case State::kEscape: break;
  }
  const size_t longest = state_ == State::kString ? kMaxStringLength : kMaxControlLength;
  if (state_ != State::kGround && length_ >= longest) finish();
}

std::optional<KeyCode> KeyDecoder::control_byte(uint8_t byte) {
  // '[' is a final byte by the syntax, but right after ESC [ it is the Linux
  // console's: one more byte follows.
  if (state_ == State::kControl && byte == '[' && length_ == 2) {
    state_ = State::kLinuxFunction;
    return std::nullopt;
  }
  if (is_parameter(byte)) {
    // Parameters after intermediates break the syntax: no key of ours.
    if (parameter_count_ == kMaxParameters || unknown_) {
      unknown_ = true;
    } else {
      parameters_[parameter_count_++] = byte;
    }
    return std::nullopt;
  }
  if (is_intermediate(byte)) {
    unknown_ = true;  // no known key has intermediates
    return std::nullopt;
  }
  // A final byte, 40h-7Eh.
  const bool single_shift = state_ == State::kSingleShift;
  finish();
  if (unknown_) return std::nullopt;
  if (single_shift) return parameter_count_ == 0 ? ss3_key(byte) : std::nullopt;
  return csi_key(parameters_, parameter_count_, byte);
}

bool KeyDecoder::eight_bit_control(uint8_t byte, DecodedKeys& keys) {
  State begins;
  switch (byte) {
    case kC1Csi: begins = State::kControl; break;
    case kC1Ss3: begins = State::kSingleShift; break;
    case kC1Dcs:
    case kC1Sos:
    case kC1Osc:
    case kC1Pm:
    case kC1Apc: begins = State::kString; break;
    case kC1St: begins = State::kGround; break;  // ends a string; alone, nothing
    default: return false;
  }
  // As ESC and its byte would: a lone ESC before it was the Esc key, a
  // sequence left unfinished is dropped.
  if (state_ == State::kEscape && !ends_string_) keys.add(keys::kEsc);
  if (begins == State::kGround) {
    finish();
  } else {
    begin(begins);
  }
  return true;
}

void KeyDecoder::begin(State state) {
  state_ = state;
  apart_ = false;
  ends_string_ = false;
  after_cr_ = false;
  unknown_ = false;
  parameter_count_ = 0;
  length_ = state == State::kEscape ? 0 : 1;  // the byte after ESC counts
}

}  // namespace sentrik::terminal
