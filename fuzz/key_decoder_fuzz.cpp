// libFuzzer: the key decoder against a reference that reads the same bytes
// by the syntax alone, written here apart from it. The first input byte is
// the "quiet" mark: where it stands in the rest, the terminal fell silent for
// the escape delay. Every byte outside a sequence must give its own key;
// inside one, a byte gives nothing; a complete sequence gives at most the
// key its kind allows, and a broken one nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using sentrik::KeyCode;
using sentrik::terminal::KeyDecoder;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kDel = 0x7F;

struct Event {
  bool quiet;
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
  Allowed allowed = Allowed::kNothing;
  uint8_t value = 0;
  bool open_after = false;  // a sequence is unfinished after this event
};

bool breaks(uint8_t b) { return b < 0x20 || b >= kDel; }

// The reference: reads the events by the syntax of escape sequences and says
// what each may give. Returns where the next thing begins.
class Reference {
 public:
  explicit Reference(const std::vector<Event>& events)
      : events_(events), expected_(events.size()) {}

  std::vector<Expected> run() {
    size_t i = 0;
    while (i < events_.size()) {
      if (events_[i].quiet) {
        ++i;
      } else if (events_[i].byte == kEsc) {
        i = sequence(i);
      } else {
        expected_[i].allowed = Allowed::kByte;
        expected_[i].value = events_[i].byte;
        ++i;
      }
    }
    return expected_;
  }

 private:
  enum class Kind { kCsi, kSs3, kString, kNf, kLinux };

  bool is_esc(size_t i) const { return !events_[i].quiet && events_[i].byte == kEsc; }

  // The byte ends the sequence unfinished and stands for itself.
  size_t broken_by(size_t j) {
    expected_[j].allowed = Allowed::kByte;
    expected_[j].value = events_[j].byte;
    return j + 1;
  }

  size_t sequence(size_t s) {
    const size_t n = events_.size();
    expected_[s].open_after = true;
    size_t j = s + 1;
    bool alt = false;
    if (j < n && is_esc(j)) {  // ESC ESC: Alt with what follows
      alt = true;
      expected_[j].open_after = true;
      ++j;
      if (j < n && is_esc(j)) return j;  // a third ESC begins anew
    }
    if (j >= n) return j;
    if (events_[j].quiet) {
      if (!alt) expected_[j].allowed = Allowed::kEsc;
      return j + 1;
    }
    const uint8_t c = events_[j].byte;
    Kind kind;
    if (c == '[') {
      kind = Kind::kCsi;
    } else if (c == 'O') {
      kind = Kind::kSs3;
    } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
      kind = Kind::kString;
    } else if (c >= 0x20 && c <= 0x2F) {
      kind = Kind::kNf;
    } else {
      return j + 1;  // Alt and a key, whatever byte it sends
    }
    expected_[j].open_after = true;
    const size_t body = ++j;
    std::string parameters;
    for (; j < n; ++j) {
      if (events_[j].quiet) return j + 1;  // dropped
      const uint8_t b = events_[j].byte;
      if (b == kEsc) return j;
      if (kind == Kind::kString && b == kBel) return j + 1;
      if (breaks(b)) return broken_by(j);
      switch (kind) {
        case Kind::kString:
          expected_[j].open_after = true;
          continue;
        case Kind::kNf:
          if (b >= 0x30) return j + 1;
          expected_[j].open_after = true;
          continue;
        case Kind::kLinux:
          if (!alt && b >= 'A' && b <= 'E') {
            expected_[j].allowed = Allowed::kFunctionKey;
            expected_[j].value = b;
          }
          return j + 1;
        case Kind::kCsi:
        case Kind::kSs3:
          if (kind == Kind::kCsi && j == body && b == '[') {
            kind = Kind::kLinux;
          } else if (b < 0x40) {
            parameters += static_cast<char>(b);
          } else {
            if (!alt) final_byte(j, kind, parameters, b);
            return j + 1;
          }
          expected_[j].open_after = true;
          continue;
      }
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
};

bool allowed(const Expected& e, std::optional<KeyCode> key) {
  const auto character = [&] { return static_cast<uint8_t>(*key & 0xFF); };
  const auto scan = [&] { return static_cast<uint8_t>(*key >> 8); };
  switch (e.allowed) {
    case Allowed::kNothing: return !key;
    case Allowed::kEsc: return key == KeyCode{0x011B};
    case Allowed::kByte:
      if (!key) return false;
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

[[noreturn]] void report(const std::vector<Event>& events, size_t at, std::optional<KeyCode> key,
                         const char* what) {
  std::fprintf(stderr, "key decoder: %s at event %zu; got ", what, at);
  if (key) {
    std::fprintf(stderr, "%04X", *key);
  } else {
    std::fprintf(stderr, "no key");
  }
  std::fprintf(stderr, "\nevents:");
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].quiet) {
      std::fprintf(stderr, "%s quiet", i == at ? " >" : "");
    } else {
      std::fprintf(stderr, "%s %02X", i == at ? " >" : "", events[i].byte);
    }
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t quiet_mark = data[0];
  std::vector<Event> events;
  for (size_t i = 1; i < size; ++i) events.push_back({data[i] == quiet_mark, data[i]});
  events.push_back({true, 0});  // the terminal falls silent at the end

  const std::vector<Expected> expected = Reference(events).run();
  KeyDecoder decoder;
  for (size_t i = 0; i < events.size(); ++i) {
    const std::optional<KeyCode> key =
        events[i].quiet ? decoder.quiet() : decoder.feed(events[i].byte);
    if (!allowed(expected[i], key)) report(events, i, key, "a key the syntax does not allow");
    if (decoder.pending() != expected[i].open_after) {
      report(events, i, key, expected[i].open_after ? "not pending inside a sequence"
                                                    : "pending outside a sequence");
    }
  }
  return 0;
}
