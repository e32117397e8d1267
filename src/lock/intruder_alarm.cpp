/*
 * Writes two warnings and beeps, cycle after cycle, until kAlarmCycles are done. The count lives
 * with the caller of alarm_cycle and must start at 0, as intruder_alarm does.
 */
#include "lock/intruder_alarm.h"

#include "console/pc_codes.h"

namespace sentrik {

namespace {
constexpr Text kFirstWarning =
    literal("INTRUDER!  HELP!  INTRUDER!  HELP!  LEAVE!  LEAVE!  LEAVE!  HELP!");
constexpr Text kSecondWarning =
    literal("SOMEONE CALL 911!  THIS IS AN EMERGENCY.  LEAVE!  YOU ARE UNWANTED!");

void blank_lines(TextConsole& console, int count) {
  for (int i = 0; i < count; ++i) console.blank_line();
}
}  // namespace

bool alarm_cycle(TextConsole& console, SpeakerTone& tone, uint8_t& cycles_done) {
  console.set_foreground(colours::kReadable);
  console.write_line(kFirstWarning);
  console.blank_line();
  console.write_line(kSecondWarning);
  console.blank_line();
  tone.beep();
  blank_lines(console, 2);
  ++cycles_done;
  console.blank_line();
  // Tested before the screen is cleared: cycles 1 to 49 wipe their lines, while the 50th returns
  // here and leaves them standing.
  if (cycles_done == kAlarmCycles) return true;
  blank_lines(console, 3);
  console.clear_screen();
  return false;
}

void intruder_alarm(TextConsole& console, SpeakerTone& tone) {
  uint8_t cycles_done = 0;
  while (!alarm_cycle(console, tone, cycles_done)) {
  }
}

}  // namespace sentrik
