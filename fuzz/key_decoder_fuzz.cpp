// libFuzzer: the key decoder against a reference that reads the same bytes
// by the syntax alone, written here apart from it. The first input byte is
// the "quiet" mark: where it stands in the rest, the wait for the rest of a
// sequence ran out. The second is the "read ended" mark: a read of the
// terminal ended there. Bit 0 of the third says the locale is not UTF-8
// (8-bit controls: each that begins or ends a sequence is read as ESC and
// its 7-bit byte together). Every byte outside a sequence must give its own
// key (after a lone ESC in an earlier read, Esc first; an LF right after a
// CR, in whichever read, none: the two are one Enter); inside one, a byte
// gives nothing; a complete sequence gives at most the key its kind allows,
// a broken one, one grown too long or one with Alt nothing; and the decoder
// waits exactly while a sequence is open, for its end once a key's sequence
// has begun.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using sentrik::KeyCode;
using sentrik::terminal::DecodedKeys;
using sentrik::terminal::KeyDecoder;
using Waiting = KeyDecoder::Waiting;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kDel = 0x7F;
constexpr KeyCode kEscKey = 0x011B;
constexpr KeyCode kEnterKey = 0x1C0D;

struct Event {
  enum class Kind { kByte, kQuiet, kReadEnded } kind;
  uint8_t byte;
};

enum class Allowed {
  kNothing,
  kByte,              // the key of this byte outside any sequence
  kEsc,               // exactly the Esc key, 011Bh
  kCharacter,         // a key with this character (the keypad's)
  kExtendedOrNothing, // character 0 and a scan code, or no key
  kFunctionKey,       // exactly F1-F5 of the Linux console
};

struct Expected {
  bool esc_first = false;  // the Esc key comes before what is allowed
  Allowed allowed = Allowed::kNothing;
  uint8_t value = 0;
  Waiting waiting = Waiting::kNothing;  // after this event
};

bool breaks(uint8_t b) { return b < 0x20 || b >= kDel; }

// The reference: reads the events by the syntax of escape sequences and says
// what each may give. Each reader returns where the next thing begins.
class Reference {
 public:
  explicit Reference(const std::vector<Event>& events) : events_(events), expected_(events.size()) {}

  std::vector<Expected> run() {
    size_t i = 0;
    while (i < events_.size()) {
      const Event& e = events_[i];
      if (e.kind != Event::Kind::kByte) {
        ++i;  // CR and then LF are one Enter however far apart they came
      } else if (e.byte == kEsc) {
        after_cr_ = false;
        const bool ends_string = esc_ends_string_;
        esc_ends_string_ = false;
        i = escape(i, ends_string);
      } else {
        if (!(after_cr_ && e.byte == kLf)) {
          expected_[i].allowed = Allowed::kByte;
          expected_[i].value = e.byte;
        }
        after_cr_ = e.byte == kCr;
        ++i;
      }
    }
    return expected_;
  }

 private:
  enum class Kind { kCsi, kSs3, kString, kNf, kLinux };

  static Waiting waiting_in(Kind kind) {
    return kind == Kind::kString || kind == Kind::kNf ? Waiting::kForMore : Waiting::kForTheEnd;
  }
  static size_t longest(Kind kind) {
    return kind == Kind::kString ? KeyDecoder::kMaxStringLength : KeyDecoder::kMaxControlLength;
  }

  // After an ESC at `s`: Esc, Alt and a key, or the sequence it begins.
  size_t escape(size_t s, bool ends_string) {
    expected_[s].waiting = Waiting::kForMore;
    bool apart = false;
    bool alt = false;
    for (size_t j = s + 1; j < events_.size(); ++j) {
      const Event& e = events_[j];
      if (e.kind == Event::Kind::kQuiet) {
        if (!alt && !ends_string) expected_[j].allowed = Allowed::kEsc;
        return j + 1;
      }
      if (e.kind == Event::Kind::kReadEnded) {
        apart = true;
        expected_[j].waiting = Waiting::kForMore;
        continue;
      }
      const uint8_t c = e.byte;
      if (c == kEsc) {
        if (apart || alt) {  // Esc (when apart), and this ESC begins anew
          expected_[j].esc_first = apart && !alt && !ends_string;
          return j;
        }
        alt = true;  // ESC ESC together: Alt and what follows
        ends_string = false;
        expected_[j].waiting = Waiting::kForMore;
        continue;
      }
      Kind kind;
      if (c == '[') {
        kind = Kind::kCsi;
      } else if (c == 'O') {
        kind = Kind::kSs3;
      } else if (apart) {
        if (!(ends_string && c == '\\')) expected_[j].esc_first = !alt && !ends_string;
        return ends_string && c == '\\' ? j + 1 : j;  // the byte as if alone
      } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
        kind = Kind::kString;
      } else if (c >= 0x20 && c <= 0x2F) {
        kind = Kind::kNf;
      } else {
        return j + 1;  // Alt and a key, whatever byte it sends
      }
      expected_[j].waiting = waiting_in(kind);
      return sequence(j + 1, kind, alt);
    }
    return events_.size();
  }

  // The bytes after a sequence's introducer, which counts as its first.
  size_t sequence(size_t j, Kind kind, bool alt) {
    size_t length = 1;
    std::string parameters;
    for (; j < events_.size(); ++j) {
      const Event& e = events_[j];
      if (e.kind == Event::Kind::kQuiet) return j + 1;  // dropped
      if (e.kind == Event::Kind::kReadEnded) {
        expected_[j].waiting = waiting_in(kind);
        continue;
      }
      const uint8_t b = e.byte;
      if (b == kEsc) {
        esc_ends_string_ = kind == Kind::kString;
        return j;
      }
      if (kind == Kind::kString && b == kBel) return j + 1;
      if (breaks(b)) return j;  // unfinished; the byte is a key of its own
      ++length;
      switch (kind) {
        case Kind::kString: break;
        case Kind::kNf:
          if (b >= 0x30) return j + 1;
          break;
        case Kind::kLinux:
          if (!alt && b >= 'A' && b <= 'E') {
            expected_[j].allowed = Allowed::kFunctionKey;
            expected_[j].value = b;
          }
          return j + 1;
        case Kind::kCsi:
        case Kind::kSs3:
          if (kind == Kind::kCsi && length == 2 && b == '[') {
            kind = Kind::kLinux;
          } else if (b < 0x40) {
            parameters += static_cast<char>(b);
          } else {
            if (!alt) final_byte(j, kind, parameters, b);
            return j + 1;
          }
          break;
      }
      if (length >= longest(kind)) return j + 1;  // too long: dropped
      expected_[j].waiting = waiting_in(kind);
    }
    return j;
  }

  void final_byte(size_t j, Kind kind, const std::string& parameters, uint8_t b) {
    if (parameters.size() > KeyDecoder::kMaxParameters) return;  // too long to be a key
    if (kind == Kind::kSs3) {
      if (!parameters.empty()) return;
      static const std::string keypad_finals = "jklmnopqrstuvwxyXM";
      static const std::string keypad_chars = "*+,-./0123456789=\r";
      const size_t at = keypad_finals.find(static_cast<char>(b));
      if (at != std::string::npos) {
        expected_[j].allowed = Allowed::kCharacter;
        expected_[j].value = static_cast<uint8_t>(keypad_chars[at]);
      } else if (std::string("ABCDEFHPQRS").find(static_cast<char>(b)) != std::string::npos) {
        expected_[j].allowed = Allowed::kExtendedOrNothing;
      }
      return;
    }
    if (std::string("ABCDEFGHPQRSZ~").find(static_cast<char>(b)) == std::string::npos) return;
    // Only plain numbers, at most two: private markers and the like are no key.
    int separators = 0;
    for (char p : parameters) {
      if (p == ';') {
        ++separators;
      } else if (p < '0' || p > '9') {
        return;
      }
    }
    if (separators > 1) return;
    expected_[j].allowed = Allowed::kExtendedOrNothing;
  }

  const std::vector<Event>& events_;
  std::vector<Expected> expected_;
  bool after_cr_ = false;          // the last byte was CR, outside a sequence
  bool esc_ends_string_ = false;   // the ESC next came inside a string
};

bool allowed(const Expected& e, std::optional<KeyCode> key) {
  const auto character = [&] { return static_cast<uint8_t>(*key & 0xFF); };
  const auto scan = [&] { return static_cast<uint8_t>(*key >> 8); };
  switch (e.allowed) {
    case Allowed::kNothing: return !key;
    case Allowed::kEsc: return key == kEscKey;
    case Allowed::kByte:
      if (!key) return false;
      if (e.value == kLf || e.value == kCr) return key == kEnterKey;
      if (e.value == kDel) return character() == 0x08;  // Backspace
      if (e.value > kDel) return character() == e.value && scan() == 0;
      if (e.value >= 0x20) return character() == e.value && scan() != 0;
      return character() == e.value;
    case Allowed::kCharacter: return key && character() == e.value && scan() != 0;
    case Allowed::kExtendedOrNothing: return !key || (character() == 0 && scan() != 0);
    case Allowed::kFunctionKey: return key == KeyCode((0x3B + e.value - 'A') << 8);
  }
  return false;
}

bool allowed(const Expected& e, const std::vector<KeyCode>& keys) {
  size_t first = 0;
  if (e.esc_first) {
    if (keys.empty() || keys[0] != kEscKey) return false;
    first = 1;
  }
  if (keys.size() > first + 1) return false;
  return allowed(e, keys.size() > first ? std::optional<KeyCode>(keys[first]) : std::nullopt);
}

[[noreturn]] void report(const std::vector<Event>& events, bool eight_bit, size_t at,
                         const std::vector<KeyCode>& keys, const char* what) {
  std::fprintf(stderr, "key decoder%s: %s at event %zu; got", eight_bit ? " (8-bit controls)" : "", what, at);
  if (keys.empty()) std::fprintf(stderr, " no key");
  for (KeyCode key : keys) std::fprintf(stderr, " %04X", key);
  std::fprintf(stderr, "\nevents:");
  for (size_t i = 0; i < events.size(); ++i) {
    std::fprintf(stderr, "%s", i == at ? " >" : " ");
    switch (events[i].kind) {
      case Event::Kind::kQuiet: std::fprintf(stderr, "quiet"); break;
      case Event::Kind::kReadEnded: std::fprintf(stderr, "|"); break;
      case Event::Kind::kByte: std::fprintf(stderr, "%02X", events[i].byte); break;
    }
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t quiet_mark = data[0];
  const uint8_t read_mark = data[1];
  const bool eight_bit = (data[2] & 1) != 0;
  std::vector<Event> events;
  for (size_t i = 3; i < size; ++i) {
    if (data[i] == quiet_mark) {
      events.push_back({Event::Kind::kQuiet, 0});
    } else if (data[i] == read_mark) {
      events.push_back({Event::Kind::kReadEnded, 0});
    } else {
      events.push_back({Event::Kind::kByte, data[i]});
    }
  }
  events.push_back({Event::Kind::kQuiet, 0});  // the terminal falls silent at the end

  // The reference reads each 8-bit control that begins or ends a sequence
  // as ESC and its 7-bit byte; what the two may give is the control's.
  std::vector<Event> read;
  std::vector<size_t> second_of;  // for each event, where its last byte is in `read`
  for (const Event& e : events) {
    const uint8_t b = e.byte;
    const bool c1 = eight_bit && e.kind == Event::Kind::kByte &&
                    (b == 0x9B || b == 0x8F || b == 0x90 || b == 0x98 || b == 0x9D || b == 0x9E || b == 0x9F ||
                     b == 0x9C);
    if (c1) read.push_back({Event::Kind::kByte, kEsc});
    read.push_back(c1 ? Event{Event::Kind::kByte, static_cast<uint8_t>(b - 0x40)} : e);
    second_of.push_back(read.size() - 1);
  }
  const std::vector<Expected> read_expected = Reference(read).run();
  std::vector<Expected> expected;
  for (size_t i = 0; i < events.size(); ++i) {
    Expected e = read_expected[second_of[i]];
    const bool c1 = i == 0 ? second_of[0] == 1 : second_of[i] - second_of[i - 1] == 2;
    if (c1) e.esc_first = read_expected[second_of[i] - 1].esc_first;  // the ESC's
    expected.push_back(e);
  }
  KeyDecoder decoder(eight_bit);
  for (size_t i = 0; i < events.size(); ++i) {
    std::vector<KeyCode> keys;
    switch (events[i].kind) {
      case Event::Kind::kQuiet:
        if (const std::optional<KeyCode> key = decoder.quiet()) keys.push_back(*key);
        break;
      case Event::Kind::kReadEnded: decoder.read_ended(); break;
      case Event::Kind::kByte: {
        const DecodedKeys decoded = decoder.feed(events[i].byte);
        keys.assign(decoded.begin(), decoded.end());
        break;
      }
    }
    if (!allowed(expected[i], keys)) report(events, eight_bit, i, keys, "keys the syntax does not allow");
    if (decoder.waiting() != expected[i].waiting) {
      report(events, eight_bit, i, keys,
             expected[i].waiting == Waiting::kNothing     ? "waiting outside a sequence"
             : expected[i].waiting == Waiting::kForTheEnd ? "not waiting for the end of a key's sequence"
                                                          : "not waiting for more after ESC, a string or nF");
    }
  }
  return 0;
}
