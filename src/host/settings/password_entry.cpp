#include "host/settings/password_entry.h"

#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "host/process/signal_dispositions.h"
#include "host/process/signal_sets.h"
#include "host/process/signals.h"
#include "posix/read_line.h"
#include "posix/terminal_modes.h"

namespace sentrik::host {

namespace {

// What the signal handlers need of the entry being asked: the modes to give
// back, and the question waiting with echo off (else nullptr). A handler is
// given nothing but the signal's number, so it finds them through the one
// pointer below, set only while the handlers are in place: the one state
// here that outlives a call, and no more than a handler needs.
struct HiddenEntry {
  explicit HiddenEntry(const TerminalModes& found) : modes(found) {}
  const TerminalModes modes;
  std::atomic<const char*> asking{nullptr};
};
std::atomic<const HiddenEntry*> entry_for_handlers{nullptr};
static_assert(std::atomic<const HiddenEntry*>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free,
              "a signal handler reads them");

void write_text(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

// The question being asked, if any, put again with echo off: what was typed
// before is dropped with the change.
void ask_again(const HiddenEntry* entry) {
  const char* question = entry != nullptr ? entry->asking.load() : nullptr;
  if (question == nullptr) return;
  entry->modes.hide_echo(TypedAhead::kDropped);
  write_text("\n");
  write_text(question);
}

void restore_echo_and_die(int signal_number) {
  if (const HiddenEntry* entry = entry_for_handlers.load()) entry->modes.give_back(TypedAhead::kDropped);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ctrl+Z, or a read or terminal change from the background: the terminal is
// left as it was found while the program is stopped.
void restore_echo_and_stop(int signal_number) {
  const int saved_errno = errno;
  const HiddenEntry* entry = entry_for_handlers.load();
  if (entry != nullptr) entry->modes.give_back(TypedAhead::kDropped);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  struct sigaction self {};
  sigaction(signal_number, &stop, &self);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);  // stopped here until continued
  self.sa_handler = restore_echo_and_stop;
  sigaction(signal_number, &self, nullptr);
  // Not stopped at all: the kernel drops a stop of an orphaned process group
  // (started with no shell's job control above it, which could continue it).
  // The question goes on at once, as after a continue, and echo stays off.
  if (entry != nullptr && entry->modes.echoing()) ask_again(entry);
  errno = saved_errno;
}

// Continued: whatever the shell did to the terminal meanwhile, echo is off
// again, and the question is asked again, as what was typed before is gone.
void hide_again(int) {
  const int saved_errno = errno;
  ask_again(entry_for_handlers.load());
  errno = saved_errno;
}

// How often the two entries may differ before nothing is changed.
constexpr int kMatchTries = 3;

constexpr const char* kNothingTyped = "no password was typed; nothing was changed";

// The handlers above while echo may be off, for `entry`; the ones found,
// back at the end.
class EchoGuard {
 public:
  explicit EchoGuard(const HiddenEntry& entry) {
    entry_for_handlers.store(&entry);
    std::vector<int> dying = ending_signals();
    dying.push_back(SIGINT);
    dying.push_back(SIGQUIT);
    // One that cannot be set is left as it was found: the entry is read all
    // the same.
    for (int number : dying) (void)found_.set(number, disposition(restore_echo_and_die));
    for (int number : kJobStopSignals) (void)found_.set(number, disposition(restore_echo_and_stop));
    (void)found_.set(SIGCONT, disposition(hide_again));
  }
  ~EchoGuard() {
    found_.restore();
    entry_for_handlers.store(nullptr);
  }
  EchoGuard(const EchoGuard&) = delete;
  EchoGuard& operator=(const EchoGuard&) = delete;

 private:
  SignalDispositions found_;
};

// One line from standard input into `line`, without its newline. False at
// end of input before any byte.
bool read_line(SecretBuffer& line) {
  size_t length = 0;
  const bool any = sentrik::read_line(STDIN_FILENO, line.data(), line.capacity(), length);
  line.set_size(length);
  return any;
}

bool ask_hidden(HiddenEntry& entry, const char* prompt, SecretBuffer& line) {
  write_text(prompt);
  entry.asking.store(prompt);
  entry.modes.hide_echo(TypedAhead::kDropped);
  const bool any = read_line(line);
  entry.modes.give_back(TypedAhead::kDropped);
  entry.asking.store(nullptr);
  if (!any) write_text("\n");
  return any;
}

Result<void> ask_twice(SecretBuffer& password, const NewPasswordRules& acceptable, const char* question) {
  const Result<TerminalModes> found = TerminalModes::read(STDIN_FILENO);
  if (!found) return system_failure("could not read the terminal's settings");
  HiddenEntry entry(*found);
  const EchoGuard guard(entry);
  SecretBuffer again(password.capacity());
  // A slip in one of the two is the common case: asked again, a few times.
  for (int tries = 1;; ++tries) {
    if (!ask_hidden(entry, question, password)) return failure(kNothingTyped);
    if (Result<void> taken = acceptable(password.view()); !taken) return taken;
    if (!ask_hidden(entry, "Type it again: ", again)) return failure(kNothingTyped);
    if (password.size() == again.size() &&
        sodium_memcmp(password.data(), again.data(), password.size()) == 0) {
      return {};
    }
    if (tries == kMatchTries) break;
    write_text("sentrik: the two passwords differ; try again.\n");
  }
  return failure("the two passwords differed " + std::to_string(kMatchTries) + " times; nothing was changed");
}

}  // namespace

Result<void> read_new_password(SecretBuffer& password, const NewPasswordRules& acceptable,
                               const char* question) {
  password.wipe();
  if (isatty(STDIN_FILENO)) return ask_twice(password, acceptable, question);
  if (!read_line(password)) return failure("no password on standard input; nothing was changed");
  return acceptable(password.view());
}

bool ask_yes_no(const char* question) {
  write_text(question);
  char answer[16] = {};
  size_t length = 0;
  (void)sentrik::read_line(STDIN_FILENO, answer, sizeof answer - 1, length);
  return strcasecmp(answer, "y") == 0 || strcasecmp(answer, "yes") == 0;
}

}  // namespace sentrik::host
