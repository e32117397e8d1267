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
#include "host/secret_buffer.h"
#include "host/settings_commands.h"
#include "host/settings_file.h"
#include "host/signals.h"
#include "host/sound_choice.h"
#include "host/system_log.h"
#include "host/who_and_where.h"
#include "host/tmux_message.h"
#include "lock/run_lock.h"
#include "terminal/terminal_check.h"
#include "terminal/terminal_pc.h"
#include "terminal/terminal_screen.h"

namespace sentrik::host {

namespace {

// The end of the run for the terminal: given back, unless a supervisor
// holds it for its next run; the lock opened only with `unlocked`.
class RunsEnd {
 public:
  RunsEnd(terminal::TerminalScreen& screen, const Supervised* supervised)
      : screen_(screen), supervised_(supervised) {}

  void screen(bool unlocked) const {
    if (supervised_ != nullptr && !unlocked && !supervisor_gone(supervised_->link)) {
      screen_.leave_held();
    } else {
      screen_.close();
    }
  }

 private:
  terminal::TerminalScreen& screen_;
  const Supervised* supervised_;
};

// The signals and the terminal's hang-up, on the lock's thread while the PC
// waits. A resize redraws, a continue sets the terminal's modes again; every
// other signal, and the terminal gone, ends the run at once: sound and ticks
// stop, the terminal is given back (or left held), the entry wiped.
class SignalsOnTheRun final : public terminal::RunEvents {
 public:
  SignalsOnTheRun(LockSignals& signals, const RunsEnd& ends, EntryLine& entry)
      : signals_(signals), ends_(ends), entry_(entry) {}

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
    ends_.screen(false);
    entry_.wipe();
    if (!why.empty()) std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", why.c_str());
    _exit(status);
  }

  LockSignals& signals_;
  const RunsEnd& ends_;
  EntryLine& entry_;
};

// A password may be chosen at the lock only by the owner of the terminal it
// is typed on: not through a pipe, not on a terminal that belongs to another.
bool owner_at_the_keyboard() {
  struct stat st;
  return isatty(STDIN_FILENO) && fstat(STDIN_FILENO, &st) == 0 && st.st_uid == getuid();
}

// The terminal can carry the lock, and it is this process's to take.
Result<void> terminal_at_hand() {
  if (const Result<void> usable = terminal::terminal_usable(); !usable) return usable;
  return terminal::in_the_foreground();
}

// Each line on standard error, and all of them in one message through tmux,
// whose redraw after its lock-command would hide them.
void tell_after_unlock(const std::vector<std::string>& lines) {
  constexpr std::string_view kPrefix = "sentrik: ";
  std::string together;
  for (const std::string& line : lines) {
    std::fprintf(stderr, "%s\n", line.c_str());
    const bool prefixed = line.compare(0, kPrefix.size(), kPrefix) == 0;
    together += together.empty() ? line : "; " + line.substr(prefixed ? kPrefix.size() : 0);
  }
  if (together.empty()) return;
  std::fflush(stderr);
  if (const std::optional<TmuxClient> tmux = tmux_client(terminal_device())) tell_tmux(*tmux, together);
}

}  // namespace

int lock_this_terminal(const ConfigPath& config, const Options& options) {
  Result<LoadedSettings> settings = load_settings(config);
  if (!settings) return refuse(settings.why());
  if (!settings->found && !account_checks(options, settings->values) && owner_at_the_keyboard()) {
    // The first run: the owner chooses the password, on the terminal the lock takes then.
    if (const Result<void> at_hand = terminal_at_hand(); !at_hand) return refuse(at_hand.why());
    std::fputs("sentrik: no lock password is set yet; choose one now.\n", stderr);
    if (const int status = set_password(config); status != kExitSuccess) return status;
    settings = load_settings(config);
    if (!settings) return refuse(settings.why());
  }
  const Result<void> at_hand = terminal_at_hand();
  // PAM's trial is a failed authentication, which a stack may count: it is
  // made only for a lock that can start.
  if (!at_hand && account_checks(options, settings->values)) return refuse(at_hand.why());
  Result<LockRequest> request = lock_request(config, *settings, options, terminal_device());
  if (!request) return refuse(request.why());
  if (!at_hand) return refuse(at_hand.why());
  return lock_terminal(*request);
}

int lock_terminal(LockRequest& request, const Supervised* supervised) {
  SecretBuffer entry_memory(sizeof(EntryLine));
  EntryLine& entry = *new (entry_memory.data()) EntryLine{};
  LockPassword& password = *request.password;

  // Chosen last before the screen, so that no refusal leaves a recording
  // behind, and the recording starts with the lock run.
  const Result<terminal::Sound> sound = choose_sound(request.sound, request.sound_file, request.verbose);
  if (!sound) return refuse(sound.why());

  // Told before the terminal is taken, and then on the check's thread, so
  // that a system log that does not take its lines never holds the lock's.
  SystemLog log;
  const std::string what = request.stands_in.empty()
                               ? password.name()
                               : password.name() + ", in place of the lock password (" + request.stands_in + ")";
  AttemptRecord record(password.check(), log, request.user + " on " + terminal_label(terminal_device()), what,
                       [&password] { return password.why_last_failed(); });
  // The screen outlives the signals, which are given back first.
  terminal::TerminalScreen screen;
  const RunsEnd ends(screen, supervised);
  LockSignals signals;
  if (const Result<void> caught = signals.catch_them(); !caught) return refuse(caught.why());
  // A supervisor mends what a run killed by a fault leaves: the terminal
  // stays held. Alone, the run gives it back as it dies.
  if (supervised == nullptr) {
    if (const Result<void> caught = signals.give_back_on_faults(screen); !caught) return refuse(caught.why());
  }

  if (supervised != nullptr) tell_shown(supervised->link);
  if (const Result<void> taken = screen.open(supervised != nullptr ? supervised->found_modes : nullptr); !taken) {
    return refuse(taken.why());
  }
  // From here on a fault is no refusal: the terminal was taken. It is given
  // back (under a supervisor, left held for the next run), and the status
  // says the lock neither opened nor ran its alarm.
  try {
    SignalsOnTheRun on_signals(signals, ends, entry);
    terminal::TerminalPc pc(screen, *sound->output, sound->bell, {signals.fd(), on_signals});
    CheckInBackground check(record, pc, [&pc] { pc.wake(); },
                            [&](const std::string& why) { on_signals.fault(pc, why); });
    const LockSettings lock{Text{request.owner.data(), request.owner.size()}, check};
    const LockResult result = run_lock(pc, lock, entry);
    ends.screen(result == LockResult::kMatched);
    entry.wipe();
    if (result == LockResult::kAlarm) {
      record.alarm_ran();
      return kExitAlarm;
    }
    std::vector<std::string> told = after_unlock_lines(record, password, request.quiet);
    if (!request.stands_in.empty()) {
      told.push_back("sentrik: the account password opened the lock in place of the lock password: " +
                     request.stands_in);
    }
    tell_after_unlock(told);
    return kExitSuccess;
  } catch (const std::exception& e) {
    ends.screen(false);
    entry.wipe();
    std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", e.what());
    return kExitFault;
  }
}

}  // namespace sentrik::host
