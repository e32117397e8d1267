#include "host/lock_command.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include "console/entry_line.h"
#include "host/exit_status.h"
#include "host/owner_label.h"
#include "host/password_hash.h"
#include "host/secret_buffer.h"
#include "host/settings_commands.h"
#include "host/settings_file.h"
#include "host/signals.h"
#include "host/sound_choice.h"
#include "lock/run_lock.h"
#include "terminal/terminal_check.h"
#include "terminal/terminal_pc.h"
#include "terminal/terminal_screen.h"

namespace sentrik::host {

namespace {

// SIGTERM or SIGHUP, seen on the lock's thread: sound and ticks stop, the
// terminal is given back, the entry wiped, and the run ends at once.
class EndOnSignal final : public terminal::SignalListener {
 public:
  EndOnSignal(terminal::TerminalScreen& screen, EntryLine& entry) : screen_(screen), entry_(entry) {}
  void attach(terminal::TerminalPc& pc) { pc_ = &pc; }

  void on_signal(int signal_number) override {
    if (pc_ != nullptr) pc_->abandon();
    screen_.close();
    entry_.wipe();
    _exit(kExitSignalBase + signal_number);
  }

 private:
  terminal::TerminalScreen& screen_;
  EntryLine& entry_;
  terminal::TerminalPc* pc_ = nullptr;
};

std::string no_password(const std::string& path, LoadedSettings::Status status) {
  return (status == LoadedSettings::Status::kMissing ? "there is no settings file " + path
                                                     : "the settings file " + path + " sets no password") +
         "; choose the lock password with: sentrik --set-password";
}

}  // namespace

int lock_terminal(const std::string& path, const std::string& sound_mode,
                  const std::string& sound_file) {
  LoadedSettings settings = load_settings(path);
  if (settings.status == LoadedSettings::Status::kRefused) return refuse(settings.error);

  const bool first_run = !settings.values.password;
  if (first_run && !isatty(STDIN_FILENO)) return refuse(no_password(path, settings.status));
  if (const std::optional<std::string> why = terminal::terminal_unusable()) return refuse(*why);

  if (first_run) {
    std::fputs("sentrik: no lock password is set yet; choose one now.\n", stderr);
    if (const int status = set_password(path); status != kExitUnlocked) return status;
    settings = load_settings(path);
    if (!settings.values.password) return refuse(no_password(path, settings.status));
  }
  if (!is_password_hash(*settings.values.password)) {
    return refuse("the password in the settings file " + path +
                  " is not an Argon2id hash string; set it again with: sentrik --set-password");
  }

  OwnerLabel owner{default_owner_label(), ""};
  if (settings.values.owner) owner = owner_label(*settings.values.owner);
  if (!owner.error.empty()) {
    return refuse("the settings file " + path + ": " + owner.error +
                  "; change it with: sentrik --set-owner LABEL");
  }

  HashedPassword password(*settings.values.password);
  SecretBuffer entry_memory(sizeof(EntryLine));
  EntryLine& entry = *new (entry_memory.data()) EntryLine{};

  // Chosen last before the screen, so that no refusal leaves a recording
  // behind, and the recording starts with the lock run.
  terminal::TerminalBell bell;
  const SoundChoice sound = choose_sound(sound_mode, sound_file, bell);
  if (!sound.output) return refuse(sound.error);

  const LockSignals signals = catch_lock_signals();
  if (signals.fd < 0) return refuse(signals.error);

  terminal::TerminalScreen screen;
  if (const std::optional<std::string> error = screen.open()) return refuse(*error);
  EndOnSignal end_on_signal(screen, entry);
  terminal::TerminalPc pc(screen, *sound.output, bell, {signals.fd, end_on_signal});
  end_on_signal.attach(pc);

  const LockSettings lock{Text{owner.cp437.data(), owner.cp437.size()}, password};
  const LockResult result = run_lock(pc, lock, entry);
  screen.close();
  entry.wipe();
  return result == LockResult::kMatched ? kExitUnlocked : kExitAlarm;
}

}  // namespace sentrik::host
