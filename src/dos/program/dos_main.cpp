// The DOS program's life after the start-up checks of start.S (the image
// intact among them): the settings block examined, the lock run (again
// after the alarm, where the copy says so), the exit status.
#include "console/entry_line.h"
#include "dos/bios.h"
#include "dos/program/block_password.h"
#include "dos/dos_pc.h"
#include "dos/settings_image.h"
#include "lock/exit_status.h"
#include "lock/run_lock.h"

// The refusals' texts, kept with start.S's, which refuses a damaged image.
extern "C" const char sentrik_no_password_message[];
extern "C" const char sentrik_damaged_message[];
extern "C" const char sentrik_how_to_make_a_copy[];

namespace sentrik::dos {

namespace {

int run() {
  const SettingsBlock& block = image_settings();
  switch (examine(block)) {
    case BlockVerdict::kUsable: break;
    case BlockVerdict::kNoPassword:
      bios::write_stdout_until_dollar(sentrik_no_password_message);
      bios::write_stdout_until_dollar(sentrik_how_to_make_a_copy);
      return kExitRefused;
    case BlockVerdict::kDamaged:
      bios::write_stdout_until_dollar(sentrik_damaged_message);
      return kExitRefused;
  }
  BlockPassword password(block);
  EntryLine entry{};
  const LockSettings settings{Text{reinterpret_cast<const char*>(block.owner), block.owner_length},
                              password};
  // A copy that locks until the match starts a fresh lock run at once after
  // the alarm, with a PC of its own, never ending without the password.
  LockResult result;
  do {
    DosPc pc;
    result = run_lock(pc, settings, entry);
    entry.wipe();
  } while (result == LockResult::kAlarm && block.until_match);
  return exit_status(result);
}

}  // namespace

}  // namespace sentrik::dos

extern "C" int dos_main() { return sentrik::dos::run(); }
