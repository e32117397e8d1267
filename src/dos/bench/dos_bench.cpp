// BENCH.COM: what one alarm cycle's screen output and one password check
// cost on this PC, timed by the BIOS time of day over many repetitions.
// Not a test: bench/dos/dos_bench.py runs it in DOSBox.
#include "console/pc_codes.h"
#include "console/text_console.h"
#include "dos/bios.h"
#include "dos/dos_pc.h"
#include "dos/pbkdf2.h"
#include "dos/settings_block.h"

namespace sentrik::dos {

namespace {

constexpr int kCycles = 500;
constexpr int kChecks = 10;
constexpr uint32_t kTicksIn1000Seconds = 18207;  // 1 193 182 / 65536 a second
constexpr uint16_t kTimeOfDayLow = 0x6C;  // the BIOS's tick count, in its data area
constexpr uint16_t kTimeOfDayHigh = 0x6E;

uint32_t bios_ticks() {
  bios::interrupts_off();
  const uint32_t low = bios::far_load16(bios::kBiosDataSegment, kTimeOfDayLow);
  const uint32_t high = bios::far_load16(bios::kBiosDataSegment, kTimeOfDayHigh);
  bios::interrupts_on();
  return high << 16 | low;
}

// The console calls of one alarm cycle (lock/intruder_alarm.cpp), its beep
// left out: texts of the warnings' lengths, the same lines, the clear.
void alarm_cycle_screen(TextConsole& console) {
  static constexpr Text first = literal("INTRUDER!  HELP!  INTRUDER!  HELP!  LEAVE!  LEAVE!  LEAVE!  HELP!");
  static constexpr Text second = literal("SOMEONE CALL 911!  THIS IS AN EMERGENCY.  LEAVE!  YOU ARE UNWANTED!");
  console.set_foreground(colours::kReadable);
  console.write_line(first);
  console.blank_line();
  console.write_line(second);
  for (int i = 0; i < 4; ++i) console.blank_line();
  for (int i = 0; i < 3; ++i) console.blank_line();
  console.clear_screen();
}

void write(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  bios::write_stdout(text, n);
}

// Microseconds from BIOS ticks over `count` repetitions, as "N.NNN ms".
void write_ms_each(uint32_t ticks, uint32_t count) {
  const uint32_t microseconds = ticks * (1000000000u / kTicksIn1000Seconds) / count;
  char text[16];
  int at = 15;
  text[at] = 0;
  uint32_t v = microseconds;
  for (int digit = 0; digit < 4 || v > 0; ++digit) {
    if (digit == 3) text[--at] = '.';
    text[--at] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  write(text + at);
  write(" ms");
}

}  // namespace

}  // namespace sentrik::dos

extern "C" int dos_main() {
  using namespace sentrik;
  using namespace sentrik::dos;
  DosPc pc;  // not taken over: the system's timer keeps the time
  TextConsole console(pc);
  const uint32_t start = bios_ticks();
  for (int i = 0; i < kCycles; ++i) alarm_cycle_screen(console);
  const uint32_t cycles_done = bios_ticks();
  uint8_t salt[kSaltSize] = {};
  uint8_t hash[kHashSize];
  for (int i = 0; i < kChecks; ++i)
    crypto::pbkdf2_sha256(reinterpret_cast<const uint8_t*>("password"), 8, salt, kSaltSize,
                          kCopyIterations, hash, kHashSize);
  const uint32_t checks_done = bios_ticks();
  console.clear_screen();
  write("alarm cycle (screen): ");
  write_ms_each(cycles_done - start, kCycles);
  write("\r\npassword check (");
  char rounds[12];
  int at = 11;
  rounds[at] = 0;
  for (uint32_t v = kCopyIterations; v > 0 || at == 11; v /= 10) rounds[--at] = static_cast<char>('0' + v % 10);
  write(rounds + at);
  write(" rounds): ");
  write_ms_each(checks_done - cycles_done, kChecks);
  write("\r\n");
  return 0;
}
