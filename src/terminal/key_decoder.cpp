#include "terminal/key_decoder.h"

#include "console/pc_codes.h"
#include "terminal/key_table.h"

namespace sentrik::terminal {

namespace {

constexpr uint8_t kBel = 0x07;

constexpr bool is_parameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool is_intermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

// What no sequence holds: the C0 controls, DEL and the bytes above 127.
constexpr bool breaks_sequence(uint8_t byte) { return byte < 0x20 || byte >= chars::kDelete; }

}  // namespace

std::optional<KeyCode> KeyDecoder::feed(uint8_t byte) {
  if (byte == chars::kEsc) {
    // ESC ESC is Alt with Esc, or with a key that sends a sequence. ESC
    // anywhere else begins a sequence, dropping one left unfinished.
    const bool alt = state_ == State::kEscape && !alt_;
    begin(State::kEscape);
    alt_ = alt;
    return std::nullopt;
  }
  if (state_ == State::kGround) return byte_key(byte);
  if (state_ == State::kEscape) return escape(byte);
  if (state_ == State::kString && byte == kBel) return finish(std::nullopt);
  if (breaks_sequence(byte)) {
    finish(std::nullopt);
    return byte_key(byte);
  }
  switch (state_) {
    case State::kControl:
    case State::kSingleShift: return control_byte(byte);
    case State::kLinuxFunction: return finish(linux_function_key(byte));
    case State::kString: return std::nullopt;
    case State::kIntermediate:
      if (is_intermediate(byte)) return std::nullopt;
      return finish(std::nullopt);
    case State::kGround:
    case State::kEscape: break;
  }
  return std::nullopt;
}

std::optional<KeyCode> KeyDecoder::quiet() {
  const bool lone_esc = state_ == State::kEscape && !alt_;
  finish(std::nullopt);
  if (lone_esc) return keys::kEsc;
  return std::nullopt;
}

std::optional<KeyCode> KeyDecoder::escape(uint8_t byte) {
  switch (byte) {
    case '[': begin(State::kControl); return std::nullopt;
    case 'O': begin(State::kSingleShift); return std::nullopt;
    case ']':  // OSC
    case 'P':  // DCS
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      begin(State::kString);
      return std::nullopt;
    default:
      if (is_intermediate(byte)) {
        begin(State::kIntermediate);
        return std::nullopt;
      }
      return finish(std::nullopt);  // Alt and a key: any other byte, Enter and DEL included
  }
}

std::optional<KeyCode> KeyDecoder::control_byte(uint8_t byte) {
  // '[' is a final byte by the syntax, but right after ESC [ it is the Linux
  // console's: one more byte follows.
  if (state_ == State::kControl && byte == '[' && length_ == 0 && !unknown_) {
    state_ = State::kLinuxFunction;
    return std::nullopt;
  }
  if (is_parameter(byte)) {
    // Parameters after intermediates break the syntax: no key of ours.
    if (length_ == kMaxParameters || unknown_) {
      unknown_ = true;
    } else {
      parameters_[length_++] = byte;
    }
    return std::nullopt;
  }
  if (is_intermediate(byte)) {
    unknown_ = true;  // no known key has intermediates
    return std::nullopt;
  }
  // A final byte, 40h-7Eh.
  if (unknown_) return finish(std::nullopt);
  if (state_ == State::kSingleShift) {
    return finish(length_ == 0 ? ss3_key(byte) : std::nullopt);
  }
  return finish(csi_key(parameters_, length_, byte));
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
  unknown_ = false;
  length_ = 0;
}

}  // namespace sentrik::terminal
