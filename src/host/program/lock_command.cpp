#include "host/program/lock_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>

#include "console/entry_line.h"
#include "host/checks/attempt_record.h"
#include "host/checks/check_in_background.h"
#include "host/checks/secret_buffer.h"
#include "host/checks/system_log.h"
#include "host/process/refusal.h"
#include "host/process/signals.h"
#include "host/process/who_and_where.h"
#include "host/program/tmux_message.h"
#include "host/settings/settings_commands.h"
#include "host/settings/settings_file.h"
#include "lock/run_lock.h"
#include "terminal/sound/speaker_choice.h"
#include "terminal/terminal_check.h"
#include "terminal/terminal_pc.h"
#include "terminal/terminal_screen.h"

namespace sentrik::host {

namespace {

// The end of the run for the terminal and the entry: the terminal given
// back, unless a supervisor holds it for its next run, the lock opened only
// with `unlocked`; the entry wiped. Once, when told, or as the run's scope
// is left on a fault.
class GiveBack {
 public:
  GiveBack(terminal::TerminalScreen& screen, const Supervised* supervised, EntryLine& entry)
      : screen_(screen), supervised_(supervised), entry_(entry) {}
  ~GiveBack() { now(false); }
  GiveBack(const GiveBack&) = delete;
  GiveBack& operator=(const GiveBack&) = delete;

  void now(bool unlocked) {
    if (given_) return;
    given_ = true;
    if (supervised_ != nullptr && !unlocked && !supervisor_gone(supervised_->link)) {
      screen_.leave_held();
    } else {
      screen_.close();
    }
    entry_.wipe();
  }

 private:
  terminal::TerminalScreen& screen_;
  const Supervised* supervised_;
  EntryLine& entry_;
  bool given_ = false;
};

// The signals and the terminal's hang-up, on the lock's thread while the PC
// waits. A resize redraws, a continue sets the terminal's modes again; every
// other signal, and the terminal gone, ends the run at once: sound and ticks
// stop, the terminal is given back (or left held), the entry wiped.
class SignalsOnTheRun final : public terminal::RunEvents {
 public:
  SignalsOnTheRun(LockSignals& signals, GiveBack& give_back) : signals_(signals), give_back_(give_back) {}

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
    pc.abandon();
    give_back_.now(false);
    _exit(why.empty() ? kExitFault : stopped_on_fault(why));
  }

 private:
  [[noreturn]] void end(terminal::TerminalPc& pc, int status) {
    pc.abandon();
    give_back_.now(false);
    _exit(status);
  }

  LockSignals& signals_;
  GiveBack& give_back_;
};

// One run of a ready lock, in two steps: taking the terminal, where anything
// that fails is a refusal; and the lock on the taken terminal, where
// anything that fails is a fault.
class LockRun {
 public:
  LockRun(ReadyLock& lock, const Supervised* supervised) : lock_(lock), supervised_(supervised) {}
  LockRun(const LockRun&) = delete;
  LockRun& operator=(const LockRun&) = delete;

  // The sound chosen, the record started, the signals caught, the terminal
  // taken; or why not.
  Result<void> take_terminal();
  // The lock on the terminal taken; the exit status.
  int run();

 private:
  ReadyLock& lock_;
  const Supervised* supervised_;
  SecretBuffer entry_memory_{sizeof(EntryLine)};
  EntryLine& entry_ = *new (entry_memory_.data()) EntryLine{};
  std::optional<terminal::Sound> sound_;
  std::optional<SystemLog> log_;
  std::optional<AttemptsToTheSupervisor> told_;
  std::optional<AttemptRecord> record_;
  // The screen outlives the signals, which are given back first.
  terminal::TerminalScreen screen_;
  LockSignals signals_;
};

// A password may be chosen at the lock only by the owner of the terminal it
// is typed on, who typed the command at a shell's prompt: not through a
// pipe, not on a terminal that belongs to another, not in a lock that
// something else started while the owner may be away.
bool owner_at_the_keyboard() {
  struct stat st;
  return isatty(STDIN_FILENO) && fstat(STDIN_FILENO, &st) == 0 && st.st_uid == getuid() &&
         terminal::a_job_at_the_prompt();
}

// No settings file, and the lock's own password asked for.
bool first_run(const LockRequest& request, const LoadedSettings& settings) {
  return request.may_choose_password && !settings.found && !account_checks(request, settings.values);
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

bool first_run_with_nobody_to_ask(const LockRequest& request) {
  const Result<LoadedSettings> settings = load_settings(request.config);
  // Without a terminal nobody is at hand either, and the lock refuses for
  // the settings as it is.
  return settings && first_run(request, *settings) && isatty(STDIN_FILENO) && !terminal::a_job_at_the_prompt();
}

int lock_this_terminal(const LockRequest& request) {
  const ConfigPath& config = request.config;
  Result<LoadedSettings> settings = load_settings(config);
  if (!settings) return refuse(settings.why());
  if (first_run(request, *settings) && owner_at_the_keyboard()) {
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
  if (!at_hand && account_checks(request, settings->values)) return refuse(at_hand.why());
  Result<ReadyLock> ready = ready_lock(request, *settings, terminal_device());
  if (!ready) return refuse(ready.why());
  if (!at_hand) return refuse(at_hand.why());
  return lock_terminal(*ready);
}

Result<void> LockRun::take_terminal() {
  LockPassword& password = *lock_.password;
  // Chosen last before the screen, so that no refusal leaves a recording
  // behind, and the recording starts with the lock run. The console speaker
  // is the terminal's own: the one the lock draws on. With --verbose, the
  // outputs that auto passes over are told, once each, with the reason.
  Result<terminal::Sound> sound = terminal::open_sound(
      lock_.sound, STDOUT_FILENO, lock_.sound_file, [verbose = lock_.verbose](const std::string& line) {
        if (verbose) std::fprintf(stderr, "sentrik: %s\n", line.c_str());
      });
  if (!sound) return failure(sound.why());
  sound_.emplace(std::move(*sound));

  // Told before the terminal is taken, and then on the check's thread, so
  // that a system log that does not take its lines never holds the lock's.
  log_.emplace();
  const std::string what = lock_.stands_in.empty()
                               ? password.name()
                               : password.name() + ", in place of the lock password (" + lock_.stands_in + ")";
  // Under a supervisor the count goes on from the runs before, and each
  // attempt is told to it as it happens, for the runs after.
  if (supervised_ != nullptr) told_.emplace(supervised_->link);
  record_.emplace(password.check(), *log_, lock_.user + " on " + terminal_label(terminal_device()), what,
                  [&password] { return password.why_last_failed(); },
                  supervised_ != nullptr ? supervised_->link.earlier : AttemptTally{},
                  told_ ? &*told_ : nullptr);
  if (const Result<void> caught = signals_.catch_them(); !caught) return caught;
  // A supervisor mends what a run killed by a fault leaves: the terminal
  // stays held. Alone, the run gives it back as it dies.
  if (supervised_ == nullptr) {
    if (const Result<void> caught = signals_.give_back_on_faults(screen_); !caught) return caught;
  }

  if (supervised_ != nullptr) tell_shown(supervised_->link);
  return screen_.open(supervised_ != nullptr ? supervised_->found_modes : nullptr);
}

int LockRun::run() {
  // A fault here is no refusal: the terminal was taken. It is given back
  // (under a supervisor, left held for the next run), and the status says
  // the lock neither opened nor ran its alarm.
  try {
    GiveBack give_back(screen_, supervised_, entry_);
    SignalsOnTheRun on_signals(signals_, give_back);
    terminal::TerminalPc pc(screen_, *sound_->output, sound_->bell, {signals_.fd(), on_signals});
    CheckInBackground check(*record_, pc, [&pc] { pc.wake(); },
                            [&](const std::string& why) { on_signals.fault(pc, why); });
    const LockSettings lock{Text{lock_.owner.data(), lock_.owner.size()}, check};
    const LockResult result = run_lock(pc, lock, entry_);
    give_back.now(result == LockResult::kMatched);
    // Said once the terminal is back; the lock's own end stands, which a
    // supervisor must not take for a fault and lock again.
    const std::string lost = sound_->output->lost();
    if (result == LockResult::kAlarm) {
      record_->alarm_ran();
      if (!lost.empty()) std::fprintf(stderr, "sentrik: %s\n", lost.c_str());
      return kExitAlarm;
    }
    std::vector<std::string> told = after_unlock_lines(*record_, *lock_.password, lock_.quiet);
    if (!lost.empty()) told.push_back("sentrik: " + lost);
    if (!lock_.stands_in.empty()) {
      told.push_back("sentrik: the account password opened the lock in place of the lock password: " +
                     lock_.stands_in);
    }
    tell_after_unlock(told);
    return kExitSuccess;
  } catch (const std::exception& e) {
    return stopped_on_fault(e.what());
  }
}

int lock_terminal(ReadyLock& lock, const Supervised* supervised) {
  LockRun run(lock, supervised);
  if (const Result<void> taken = run.take_terminal(); !taken) return refuse(taken.why());
  return run.run();
}

}  // namespace sentrik::host
