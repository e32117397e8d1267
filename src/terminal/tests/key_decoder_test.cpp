#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sentrik::terminal {
namespace {

using namespace std::literals;

std::string hex(KeyCode key) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", key);
  return text;
}

// How the terminal went on after each burst: silent until the wait ran out,
// or with the next burst before it did (a slow line, a key typed quickly).
enum class Then { kQuiet, kMore };

struct DecodeCase {
  const char* name;
  std::vector<std::string_view> bursts;  // each one read of the terminal
  const char* keys;                      // PC key codes as the BIOS gives them
  Then then = Then::kQuiet;
  bool eight_bit = false;
};

// Feeds each burst whole as one read, then what the case says, and lists
// the keys in hex. The terminal is quiet after the last burst.
std::string decode(const std::vector<std::string_view>& bursts, Then then = Then::kQuiet,
                   bool eight_bit = false) {
  KeyDecoder decoder(eight_bit);
  std::string keys;
  auto add = [&](KeyCode key) {
    if (!keys.empty()) keys += ' ';
    keys += hex(key);
  };
  for (size_t i = 0; i < bursts.size(); ++i) {
    for (char byte : bursts[i]) {
      for (KeyCode key : decoder.feed(static_cast<uint8_t>(byte))) add(key);
    }
    decoder.read_ended();
    if (then == Then::kMore && i + 1 < bursts.size()) continue;
    // The program calls it only when pending: elsewhere it gives nothing.
    if (const std::optional<KeyCode> key = decoder.quiet()) add(*key);
    if (decoder.pending()) keys += " (still pending)";
  }
  return keys;
}

const DecodeCase kCases[] = {
    // Single bytes.
    {"printable", {"aZ~ 0|\""}, "1E61 2C5A 297E 3920 0B30 2B7C 2822"},
    {"Enter, Tab, Backspace as BS and as DEL", {"\r\t\b\x7f"}, "1C0D 0F09 0E08 0E08"},
    {"LF alone is Enter (Ctrl+J, tmux's keypad Enter)", {"\n", "\n\n", "\n\r", "a\n"},
     "1C0D 1C0D 1C0D 1C0D 1C0D 1E61 1C0D"},
    // A terminal in newline mode sends CR LF, which a slow line may part.
    {"CR LF is one Enter, in one read or in two", {"\r\n", "\r", "\n", "x\r", "\nx", "\r\r", "\n"},
     "1C0D 1C0D 2D78 1C0D 2D78 1C0D 1C0D"},
    {"CR LF in two reads, the next one soon", {"\r", "\n", "\r", "\n\n"}, "1C0D 1C0D 1C0D", Then::kMore},
    {"CR that breaks a sequence, then LF apart", {"\x1b[1;\r", "\n"}, "1C0D"},
    {"Ctrl and a letter", {"\x01\x03\x04\x1a"}, "1E01 2E03 2004 2C1A"},
    {"Ctrl and a digit or sign", {"\0\x1c\x1d\x1e\x1f"sv}, "0300 2B1C 1B1D 071E 0C1F"},
    {"bytes above 127 have no scan code", {"\xc3\xa9\x80\xff"}, "00C3 00A9 0080 00FF"},
    // Esc and Alt.
    {"a lone ESC is Esc once the terminal is quiet", {"ab\x1b"}, "1E61 3062 011B"},
    {"Esc, then a key after a pause", {"\x1b", "x"}, "011B 2D78"},
    {"Alt+x (ESC and x together) does nothing", {"ab\x1bx"}, "1E61 3062"},
    {"Alt+[ alone is an unfinished CSI, dropped", {"\x1b[", "a"}, "1E61"},
    {"Alt+Backspace, Alt+Enter, Alt+Tab", {"\x1b\x7f\x1b\r\x1b\t"}, ""},
    {"ESC ESC is Alt+Esc", {"\x1b\x1b"}, ""},
    {"Alt and a key that sends a sequence", {"\x1b\x1b[A\x1b\x1bOM\x1b\x1bx"}, ""},
    {"ESC ESC ESC: Alt+Esc, then Esc", {"\x1b\x1b\x1b"}, "011B"},
    // A key typed after Esc, before the wait for the rest ran out.
    {"Esc, then a key typed quickly", {"\x1b", "x", "\x1b", "\r", "\x1b", "\x1b[D", "\x1b\x1b", "y"},
     "011B 2D78 011B 1C0D 011B 4B00 1579", Then::kMore},
    // Over a slow line a key's sequence comes a byte at a time.
    {"a key's sequence a byte at a time", {"\x1b", "[", "D", "\x1b", "O", "M", "\x1b", "[", "2", "4", ";", "5", "~"},
     "4B00 1C0D 8A00", Then::kMore},
    {"strings and nF begin only together with their ESC", {"\x1b", "]a", "\x1b", "#1", "\x1b", "P"},
     "011B 1B5D 1E61 011B 0423 0231 011B 1950", Then::kMore},
    {"a string's ST apart", {"\x1b]0;t\x1b", "\\a"}, "1E61", Then::kMore},
    // Sequences the PC has no key for, swallowed whole.
    {"F13 or Shift+F3 of some terminals", {"ab\x1b[25~\r"}, "1E61 3062 1C0D"},
    {"a number no key has", {"\x1b[99~\x1b[16~\x1b[22~\x1b[0~\x1b[~"}, ""},
    {"CSI u of kitty: Ctrl+a, Enter, Esc", {"\x1b[97;5u\x1b[13u\x1b[27u"}, ""},
    {"focus in and out", {"\x1b[I\x1b[O"}, ""},
    {"a cursor position report is no F3", {"\x1b[24;80R"}, ""},
    {"private parameters: device attributes, SGR mouse", {"\x1b[?1;2c\x1b[<0;10;5M"}, ""},
    {"sub-parameters", {"\x1b[1:5A"}, ""},
    {"three parameters", {"\x1b[1;5;1A"}, ""},
    {"intermediates", {"\x1b[2 q\x1b[1;5 A"}, ""},
    {"parameters after intermediates", {"\x1b[ 1A" "x"}, "2D78"},
    {"SS3 with parameters", {"\x1bO5A\x1bO1;5P"}, ""},
    {"SS3 with a final no key has", {"\x1bOz\x1bO~"}, ""},
    {"nF sequences", {"\x1b(B\x1b#8\x1b %Gx"}, "2D78"},
    {"OSC ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07" "a"}, "1E61"},
    {"OSC ended by ST", {"\x1b]0;title\x1b\\a"}, "1E61"},
    {"DCS, SOS, PM and APC", {"\x1bP1$r0m\x1b\\\x1bXs\x1b\\\x1b^p\x1b\\\x1b_a\x1b\\"}, ""},
    {"a string cut short by the quiet", {"\x1b]0;ti", "ab"}, "1E61 3062"},
    {"more parameters than are kept", {"\x1b[000000001A\x1b[11111111111111111111~x"}, "2D78"},
    {"modifiers the PC has no code for", {"\x1b[1;6D\x1b[1;4A\x1b[1;9A\x1b[1;3E\x1b[1;5Z"}, ""},
    // A byte that breaks a sequence is a key of its own.
    {"Enter after a broken CSI", {"\x1b[1;\r"}, "1C0D"},
    {"a byte above 127 in a CSI", {"\x1b[12\xc3"}, "00C3"},
    {"DEL in an SS3", {"\x1bO\x7f"}, "0E08"},
    {"Enter in a string", {"\x1b]title\r"}, "1C0D"},
    {"ESC in a sequence starts a new one", {"\x1b[1\x1b[D\x1b]ti\x1b[C"}, "4B00 4D00"},
    // Keys the PC has.
    {"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD"},
     "4800 5000 4D00 4B00 4800 5000 4D00 4B00"},
    {"Home and End", {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
     "4700 4F00 4700 4F00 4700 4F00 4700 4F00"},
    {"Ins, Del, PgUp, PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, "5200 5300 4900 5100"},
    {"F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[12~\x1b[13~\x1b[14~"},
     "3B00 3C00 3D00 3E00 3B00 3C00 3D00 3E00"},
    {"F5-F12", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
     "3F00 4000 4100 4200 4300 4400 8500 8600"},
    {"the Linux console's F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[Ex"},
     "3B00 3C00 3D00 3E00 3F00 2D78"},
    {"ESC [ [ and a byte no F-key has", {"\x1b[[Z\x1b[[1x"}, "2D78"},
    {"Shift+Tab", {"\x1b[Z"}, "0F00"},
    {"keypad 5", {"\x1b[E\x1b[G\x1bOE"}, "4C00 4C00 4C00"},
    {"keypad Enter", {"ab\x1bOM"}, "1E61 3062 1C0D"},
    {"keypad digits", {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"},
     "5230 4F31 5032 5133 4B34 4C35 4D36 4737 4838 4939"},
    {"keypad point and operators", {"\x1bOn\x1bOj\x1bOk\x1bOl\x1bOm\x1bOo\x1bOX"},
     "532E 372A 4E2B 332C 4A2D 352F 0D3D"},
    {"Shift with a key: the plain key, or Shift's F-key", {"\x1b[1;2D\x1b[3;2~\x1b[1;2P\x1b[24;2~"},
     "4B00 5300 5400 8800"},
    {"Ctrl with a key", {"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5H\x1b[5;5~\x1b[3;5~\x1b[1;5E"},
     "7300 7400 8D00 7700 8400 9300 8F00"},
    {"Alt with a key", {"\x1b[1;3D\x1b[1;3B\x1b[6;3~\x1b[2;3~"}, "9B00 A000 A100 A200"},
    {"Ctrl and Alt with F-keys", {"\x1b[1;5P\x1b[15;5~\x1b[24;5~\x1b[1;3P\x1b[21;3~\x1b[24;3~"},
     "5E00 6200 8A00 6800 7100 8C00"},
    {"the modifier's place held by 1, or empty", {"\x1b[1A\x1b[1;1B\x1b[;5D"}, "4800 5000 7300"},
    // 8-bit controls, where the locale is not UTF-8.
    {"8-bit CSI and SS3", {"\x9b" "D\x8fM\x9b" "24;5~\x8fP\x9b[A"}, "4B00 1C0D 8A00 3B00 3B00", Then::kQuiet, true},
    {"8-bit strings, ended by ST or BEL", {"\x9d" "0;title\x9c" "a\x90" "1$r\x07" "b\x9e" "p\x1b\\\x9f" "x\x98" "s\x9c"},
     "1E61 3062", Then::kQuiet, true},
    {"a stray ST is nothing", {"\x9c" "a"}, "1E61", Then::kQuiet, true},
    {"ESC and an 8-bit control: Alt, or Esc when apart", {"\x1b\x9b" "A", "\x1b", "\x8fM"}, "011B 1C0D", Then::kMore,
     true},
    {"8-bit controls break a sequence", {"\x1b[1\x9b" "D\x1b]ti\x8f" "A"}, "4B00 4800", Then::kQuiet, true},
    {"other C1 bytes are keys of no PC keyboard", {"\x85\x9a"}, "0085 009A", Then::kQuiet, true},
    {"in UTF-8, C1 bytes are keys of no PC keyboard", {"\x9b" "D\x8fM"}, "009B 2044 008F 324D"},
};

TEST(KeyDecoder, DecodesEachByteStringByTheSyntax) {
  for (const DecodeCase& c : kCases) EXPECT_EQ(decode(c.bursts, c.then, c.eight_bit), c.keys) << c.name;
}

// A key's sequence comes in whatever pieces the terminal's reads give: cut
// anywhere, it is pending and waits for its end, gives nothing yet, and
// decodes as if whole. A lone ESC waits only for the quiet.
TEST(KeyDecoder, AKeysSequenceCutAnywhereWaitsForItsEnd) {
  const std::string_view sequences[] = {"\x1b[24;5~", "\x1bOM", "\x1b[[E", "\x1b[97;5u", "\x1b[1;5P"};
  for (std::string_view sequence : sequences) {
    const std::string whole = decode({sequence});
    for (size_t cut = 1; cut < sequence.size(); ++cut) {
      SCOPED_TRACE(std::string(sequence.substr(1)) + " cut at " + std::to_string(cut));
      KeyDecoder decoder;
      for (char byte : sequence.substr(0, cut)) EXPECT_TRUE(decoder.feed(static_cast<uint8_t>(byte)).empty());
      decoder.read_ended();
      EXPECT_EQ(decoder.waiting(),
                cut == 1 ? KeyDecoder::Waiting::kForMore : KeyDecoder::Waiting::kForTheEnd);
      std::string rest;
      for (char byte : sequence.substr(cut)) {
        for (KeyCode key : decoder.feed(static_cast<uint8_t>(byte))) rest += hex(key);
      }
      EXPECT_FALSE(decoder.pending());
      EXPECT_EQ(rest, whole);
    }
  }
}

// A sequence that never ends is dropped once it holds its most bytes, one
// of each kind; what follows is typed again.
TEST(KeyDecoder, ASequenceThatNeverEndsIsDroppedAtItsLength) {
  const struct {
    const char* begins;
    char filler;
    size_t longest;
  } kinds[] = {
      {"\x1b[", '1', KeyDecoder::kMaxControlLength},
      {"\x1bO", ';', KeyDecoder::kMaxControlLength},
      {"\x1b ", '!', KeyDecoder::kMaxControlLength},
      {"\x1b]", 'a', KeyDecoder::kMaxStringLength},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.begins + 1);
    KeyDecoder decoder;
    for (const char* byte = kind.begins; *byte != 0; ++byte) decoder.feed(static_cast<uint8_t>(*byte));
    for (size_t length = 1; length + 1 < kind.longest; ++length) {
      EXPECT_TRUE(decoder.feed(static_cast<uint8_t>(kind.filler)).empty());
    }
    EXPECT_TRUE(decoder.pending()) << "one byte short of its most";
    EXPECT_TRUE(decoder.feed(static_cast<uint8_t>(kind.filler)).empty());
    EXPECT_FALSE(decoder.pending());
    std::string after;
    for (KeyCode key : decoder.feed('x')) after += hex(key);
    EXPECT_EQ(after, "2D78");
  }
}

}  // namespace
}  // namespace sentrik::terminal
