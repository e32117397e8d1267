#include "lock/run_lock.h"

#include "console/pc_codes.h"
#include "console/speaker_tone.h"
#include "console/text_console.h"
#include "lock/intruder_alarm.h"
#include "lock/notice_screen.h"
#include "lock/password_prompt.h"

namespace sentrik {

namespace {
constexpr uint8_t kFailureLimit = 5;

// The same for both ways of ending: the last tone heard whole, then
// everything given back.
void end_of_run(Pc& pc, TextConsole& console, SpeakerTone& tone) {
  tone.wait_for_silence();
  tone.remove();
  console.hand_back();
  pc.hand_back();
}
}  // namespace

LockResult run_lock(Pc& pc, const LockSettings& settings, EntryLine& entry) {
  pc.take_over();
  TextConsole console(pc);
  SpeakerTone tone(pc);
  tone.install();

  uint8_t failures = 0;
  for (;;) {
    show_notice_screen(console, settings.owner);
    if (password_prompt(console, settings.password, entry) == PromptResult::kMatched) {
      console.set_foreground(colours::kReadable);
      console.clear_screen();
      tone.beep();
      end_of_run(pc, console, tone);
      return LockResult::kMatched;
    }
    ++failures;
    tone.beep();
    if (failures == kFailureLimit) {
      intruder_alarm(console, tone);
      end_of_run(pc, console, tone);
      return LockResult::kAlarm;
    }
    console.clear_screen();  // still in the hidden foreground
  }
}

}  // namespace sentrik
