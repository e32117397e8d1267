// The DOS program's life after the start-up checks of start.S: the settings
// block examined, the screen checked, the lock run, the exit status.
#include "console/entry_line.h"
#include "dos/bios.h"
#include "dos/program/block_password.h"
#include "dos/dos_pc.h"
#include "dos/settings_image.h"
#include "lock/exit_status.h"
#include "lock/run_lock.h"

namespace sentrik::dos {

namespace {

constexpr Text kNoPassword = literal("This copy of Sentrik has no password set. Make a copy with one on Linux:");
constexpr Text kDamaged = literal("The settings in this copy of Sentrik are damaged. Make a new copy on Linux:");
constexpr Text kHowToMakeACopy = literal("\r\n  sentrik --write-dos SENTRIK.COM\r\n");

int refuse(Text message) {
  bios::write_stdout(message.chars, message.length);
  return kExitRefused;
}

int refuse_copy(Text message) {
  refuse(message);
  return refuse(kHowToMakeACopy);
}

int run() {
  const SettingsBlock& block = image_settings();
  switch (examine(block)) {
    case BlockVerdict::kUsable: break;
    case BlockVerdict::kNoPassword: return refuse_copy(kNoPassword);
    case BlockVerdict::kDamaged: return refuse_copy(kDamaged);
  }
  DosPc pc;
  BlockPassword password(block);
  EntryLine entry{};
  const LockSettings settings{Text{reinterpret_cast<const char*>(block.owner), block.owner_length},
                              password};
  const LockResult result = run_lock(pc, settings, entry);
  entry.wipe();
  return exit_status(result);
}

}  // namespace

}  // namespace sentrik::dos

extern "C" int dos_main() { return sentrik::dos::run(); }
