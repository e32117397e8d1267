#include "host/lock_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "console/entry_line.h"
#include "host/attempt_record.h"
#include "host/check_in_background.h"
#include "host/exit_status.h"
#include "host/lock_password.h"
#include "host/owner_label.h"
#include "host/password_hash.h"
#include "host/secret_buffer.h"
#include "host/settings_commands.h"
#include "host/settings_file.h"
#include "host/signals.h"
#include "host/sound_choice.h"
#include "host/system_log.h"
#include "lock/run_lock.h"
#include "terminal/terminal_check.h"
#include "terminal/terminal_pc.h"
#include "terminal/terminal_screen.h"

namespace sentrik::host {

namespace {

// The signals and the terminal's hang-up, on the lock's thread while the PC
// waits. A resize redraws, a continue sets the terminal's modes again; every
// other signal, and the terminal gone, ends the run at once: sound and ticks
// stop, the terminal is given back, the entry wiped.
class SignalsOnTheRun final : public terminal::RunEvents {
 public:
  SignalsOnTheRun(LockSignals& signals, terminal::TerminalScreen& screen, EntryLine& entry)
      : signals_(signals), screen_(screen), entry_(entry) {}

  void readable(terminal::TerminalPc& pc) override {
    for (int number : signals_.take()) {
      if (number == SIGWINCH) {
        pc.redraw();
      } else if (number == SIGCONT) {
        pc.resume();
      } else {
        end(pc, kExitSignalBase + number);
      }
    }
  }
  // As a hang-up signal would end it.
  void terminal_gone(terminal::TerminalPc& pc) override { end(pc, kExitSignalBase + SIGHUP); }
  // The terminal could not be written or read, or the password checked.
  [[noreturn]] void fault(terminal::TerminalPc& pc, const std::string& why) override {
    end(pc, kExitFault, why);
  }

 private:
  [[noreturn]] void end(terminal::TerminalPc& pc, int status, const std::string& why = "") {
    pc.abandon();
    screen_.close();
    entry_.wipe();
    if (!why.empty()) std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", why.c_str());
    _exit(status);
  }

  LockSignals& signals_;
  terminal::TerminalScreen& screen_;
  EntryLine& entry_;
};

// A password may be chosen at the lock only by the owner of the terminal it
// is typed on: not through a pipe, not on a terminal that belongs to another.
bool owner_at_the_keyboard() {
  struct stat st;
  return isatty(STDIN_FILENO) && fstat(STDIN_FILENO, &st) == 0 && st.st_uid == getuid();
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The stored hash, proved to work here by one trial check.
Result<HashedPassword> checked_password(const ConfigPath& config, const std::string& hash) {
  const std::string& path = config.path;
  Result<StoredHash> stored = parse_password_hash(hash);
  if (!stored) {
    return failure("the password in the settings file " + path + " cannot be checked: " + stored.why() +
                   "; set it again with: " + sentrik_command(config, "--set-password"));
  }
  HashedPassword password(std::move(*stored));
  switch (password.trial()) {
    case HashedPassword::Verdict::kNoMatch:
      return password;
    case HashedPassword::Verdict::kCannotCheck:
      return failure("the password in the settings file " + path +
                     " cannot be checked here: its hash could not be computed (too little "
                     "memory?), so the lock would never open");
    case HashedPassword::Verdict::kMatch:
      break;
  }
  return failure("the password in the settings file " + path +
                 " is the hash of a password that cannot be typed; set it again with: " +
                 sentrik_command(config, "--set-password"));
}

Result<LockPassword> own_password(const ConfigPath& config, const LoadedSettings& settings) {
  Result<HashedPassword> password = checked_password(config, *settings.values.password);
  if (!password) return failure(password.why());
  return LockPassword(std::move(*password));
}

}  // namespace

int lock_terminal(const ConfigPath& config, const Options& options, const std::function<void()>& locked) {
  const std::string& path = config.path;
  Result<LoadedSettings> settings = load_settings(config);
  if (!settings) return refuse(settings.why());
  const std::string no_password = "the settings file " + path + " sets no password; choose the lock "
                                  "password with: " + sentrik_command(config, "--set-password");
  const bool account = account_checks(options, settings->values);
  if (!account && settings->found && !settings->values.password) return refuse(no_password);
  const bool first_run = !settings->found && !account;
  // --until-match and --machine hold a terminal or the machine for its owner
  // against whoever is at the keyboard, who must not choose the password that
  // opens it: they never ask.
  if (first_run && (options.until_match || options.machine || !owner_at_the_keyboard())) {
    return refuse("there is no settings file " + path + "; choose the lock password with: " +
                  sentrik_command(config, "--set-password"));
  }
  if (const Result<void> usable = terminal::terminal_usable(); !usable) return refuse(usable.why());
  if (!options.sound_file.empty() && same_file(options.sound_file, path)) {
    return refuse("--sound-file " + options.sound_file + " is the settings file");
  }

  if (first_run) {
    std::fputs("sentrik: no lock password is set yet; choose one now.\n", stderr);
    if (const int status = set_password(config); status != kExitSuccess) return status;
    settings = load_settings(config);
    if (!settings) return refuse(settings.why());
    if (!settings->values.password) return refuse(no_password);
  }
  const std::string terminal = terminal_device();
  const std::string user = options.account_user.value_or(real_user_name());
  Result<LockPassword> password = account ? account_lock_password(user, terminal) : own_password(config, *settings);
  if (!password) return refuse(password.why());
  const Result<std::string> owner = owner_for(config, settings->values, options.account_user);
  if (!owner) return refuse(owner.why());

  SecretBuffer entry_memory(sizeof(EntryLine));
  EntryLine& entry = *new (entry_memory.data()) EntryLine{};

  // Chosen last before the screen, so that no refusal leaves a recording
  // behind, and the recording starts with the lock run.
  const Result<terminal::Sound> sound = choose_sound(options.sound, options.sound_file, options.verbose);
  if (!sound) return refuse(sound.why());

  // Told before the terminal is taken, and then on the check's thread, so
  // that a system log that does not take its lines never holds the lock's.
  SystemLog log;
  AttemptRecord record(password->check(), log, user + " on " + terminal_label(terminal),
                       password->name(), [&password] { return password->why_last_failed(); });
  // The screen outlives the signals, which are given back first.
  terminal::TerminalScreen screen;
  LockSignals signals;
  if (const Result<void> caught = signals.catch_them(); !caught) return refuse(caught.why());

  if (const Result<void> taken = screen.open(); !taken) return refuse(taken.why());
  if (const Result<void> caught = signals.give_back_on_faults(screen); !caught) {
    screen.close();
    return refuse(caught.why());
  }
  if (locked) locked();
  // From here on a fault is no refusal: the terminal was taken. It is given
  // back, and the status says the lock neither opened nor ran its alarm.
  try {
    SignalsOnTheRun on_signals(signals, screen, entry);
    terminal::TerminalPc pc(screen, *sound->output, sound->bell, {signals.fd(), on_signals});
    CheckInBackground check(record, pc, [&pc] { pc.wake(); },
                            [&](const std::string& why) { on_signals.fault(pc, why); });
    const LockSettings lock{Text{owner->data(), owner->size()}, check};
    const LockResult result = run_lock(pc, lock, entry);
    screen.close();
    entry.wipe();
    if (result == LockResult::kAlarm) {
      record.alarm_ran();
      return kExitAlarm;
    }
    tell_after_unlock(record, *password, options.quiet);
    return kExitSuccess;
  } catch (const std::exception& e) {
    screen.close();
    entry.wipe();
    std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", e.what());
    return kExitFault;
  }
}

}  // namespace sentrik::host
