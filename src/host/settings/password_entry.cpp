#include "host/settings/password_entry.h"

#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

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

namespace sentrik::host {

namespace {

// For the signal handlers: the terminal's settings as found and with echo
// off, and the question being asked while echo is off (else nullptr).
termios saved_terminal;
termios hidden_terminal;
const char* volatile asking = nullptr;

void write_text(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

void restore_echo_and_die(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ctrl+Z, or a read or terminal change from the background: the terminal is
// left as it was found while the program is stopped.
void restore_echo_and_stop(int signal_number) {
  const int saved_errno = errno;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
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
  errno = saved_errno;
}

// Continued: whatever the shell did to the terminal meanwhile, echo is off
// again, and the question is asked again, as what was typed before is gone.
void hide_again(int) {
  const int saved_errno = errno;
  if (const char* question = asking) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden_terminal);
    write_text("\n");
    write_text(question);
  }
  errno = saved_errno;
}

// How often the two entries may differ before nothing is changed.
constexpr int kMatchTries = 3;

constexpr const char* kNothingTyped = "no password was typed; nothing was changed";

// The handlers above while echo may be off; the ones found, back at the end.
class EchoGuard {
 public:
  EchoGuard() {
    std::vector<int> dying = ending_signals();
    dying.push_back(SIGINT);
    dying.push_back(SIGQUIT);
    // One that cannot be set is left as it was found: the entry is read all
    // the same.
    for (int number : dying) (void)found_.set(number, disposition(restore_echo_and_die));
    for (int number : kJobStopSignals) (void)found_.set(number, disposition(restore_echo_and_stop));
    (void)found_.set(SIGCONT, disposition(hide_again));
  }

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

bool ask_hidden(const char* prompt, SecretBuffer& line) {
  write_text(prompt);
  asking = prompt;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden_terminal);
  const bool any = read_line(line);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  asking = nullptr;
  if (!any) write_text("\n");
  return any;
}

Result<void> ask_twice(SecretBuffer& password, const NewPasswordRules& acceptable, const char* question) {
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
    return system_failure("could not read the terminal's settings");
  }
  hidden_terminal = saved_terminal;
  hidden_terminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  hidden_terminal.c_lflag |= ECHONL;
  const EchoGuard guard;
  SecretBuffer again(password.capacity());
  // A slip in one of the two is the common case: asked again, a few times.
  for (int tries = 1;; ++tries) {
    if (!ask_hidden(question, password)) return failure(kNothingTyped);
    if (Result<void> taken = acceptable(password.view()); !taken) return taken;
    if (!ask_hidden("Type it again: ", again)) return failure(kNothingTyped);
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
