#include "terminal/key_decoder.h"

#include "console/pc_codes.h"
#include "terminal/key_table.h"

namespace sentrik::terminal {

namespace {

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kStringTerminator = '\\';  // after ESC

constexpr uint8_t kC1Dcs = 0x90;
constexpr uint8_t kC1Sos = 0x98;
constexpr uint8_t kC1Csi = 0x9B;
constexpr uint8_t kC1St = 0x9C;
constexpr uint8_t kC1Osc = 0x9D;
constexpr uint8_t kC1Pm = 0x9E;
constexpr uint8_t kC1Apc = 0x9F;
constexpr uint8_t kC1Ss3 = 0x8F;

// The 8-bit controls that begin or end sequences, each ESC and the byte
// this much lower.
constexpr uint8_t kC1Offset = 0x40;
constexpr bool is_c1_sequence_control(uint8_t byte) {
  return byte == kC1Csi || byte == kC1Ss3 || byte == kC1Dcs || byte == kC1Sos || byte == kC1Osc ||
         byte == kC1Pm || byte == kC1Apc || byte == kC1St;
}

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
  if (eight_bit_ && is_c1_sequence_control(byte)) {
    // As ESC and its 7-bit byte, sent together.
    step(chars::kEsc, keys);
    step(static_cast<uint8_t>(byte - kC1Offset), keys);
  } else {
    step(byte, keys);
  }
  return keys;
}

void KeyDecoder::step(uint8_t byte, DecodedKeys& keys) {
  if (byte == chars::kEsc) return esc(keys);
  switch (state_) {
    case State::kGround: ground(byte, keys); return;
    case State::kEscape: escape(byte, keys); return;
    default: in_sequence(byte, keys); return;
  }
}

void KeyDecoder::read_ended() {
  if (state_ == State::kEscape) apart_ = true;
}

std::optional<KeyCode> KeyDecoder::quiet() {
  const bool lone_esc = state_ == State::kEscape && !alt_ && !ends_string_;
  finish(std::nullopt);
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
  const bool second_half = after_cr_ && byte == kLineFeed;
  after_cr_ = byte == chars::kEnter;
  if (!second_half) keys.add(byte_key(byte));
}

void KeyDecoder::esc(DecodedKeys& keys) {
  if (state_ == State::kEscape && apart_) {
    // A lone ESC, then another apart: Esc, and the next begins.
    if (!alt_ && !ends_string_) keys.add(keys::kEsc);
    begin(State::kEscape);
    alt_ = false;
    return;
  }
  // ESC ESC together is Alt with Esc, or with a key that sends a sequence.
  // ESC anywhere else begins a sequence, dropping one left unfinished.
  const bool alt = state_ == State::kEscape && !alt_;
  const bool in_string = state_ == State::kString;
  begin(State::kEscape);
  alt_ = alt;
  ends_string_ = in_string;
}

void KeyDecoder::escape(uint8_t byte, DecodedKeys& keys) {
  if (byte == '[') return begin(State::kControl);
  if (byte == 'O') return begin(State::kSingleShift);
  if (!apart_) {
    if (begins_string(byte)) return begin(State::kString);
    if (is_intermediate(byte)) return begin(State::kIntermediate);
    finish(std::nullopt);  // Alt and a key: any other byte, Enter and DEL included
    return;
  }
  // The byte came after the ESC, not with it: the ESC was the Esc key
  // (unless it ended a string, or stood for Alt), and the byte is a key.
  const bool esc_key = !alt_ && !ends_string_;
  const bool string_end = ends_string_ && byte == kStringTerminator;
  finish(std::nullopt);
  if (string_end) return;
  if (esc_key) keys.add(keys::kEsc);
  ground(byte, keys);
}

void KeyDecoder::in_sequence(uint8_t byte, DecodedKeys& keys) {
  if (state_ == State::kString && byte == kBel) {
    finish(std::nullopt);
    return;
  }
  if (breaks_sequence(byte)) {
    finish(std::nullopt);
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
      if (const std::optional<KeyCode> key = finish(linux_function_key(byte))) keys.add(*key);
      break;
    case State::kIntermediate:
      if (!is_intermediate(byte)) finish(std::nullopt);
      break;
    case State::kString:
    case State::kGround:
    case State::kEscape: break;
  }
  const size_t longest = state_ == State::kString ? kMaxStringLength : kMaxControlLength;
  if (state_ != State::kGround && length_ >= longest) finish(std::nullopt);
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
  if (unknown_) return finish(std::nullopt);
  if (state_ == State::kSingleShift) return finish(parameter_count_ == 0 ? ss3_key(byte) : std::nullopt);
  return finish(csi_key(parameters_, parameter_count_, byte));
}

std::optional<KeyCode> KeyDecoder::finish(std::optional<KeyCode> key) {
  const bool alt = alt_;
  state_ = State::kGround;
  alt_ = false;
  if (alt) return std::nullopt;
  return key;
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
