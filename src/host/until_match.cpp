#include "host/until_match.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "host/exit_status.h"
#include "host/line_settings.h"
#include "host/supervisor_signals.h"

namespace sentrik::host {

namespace {

using std::chrono::milliseconds;

// Long enough that a run that ends at once (a fault at every start) does
// not spin, short enough that the lock is back before anyone can use the
// terminal.
constexpr milliseconds kPauseAfterFault{1000};
// How long a child told to end may take to give the terminal back before
// it is killed.
constexpr milliseconds kGraceToEnd{5000};

// The wait status of a run that ended with the fault status.
constexpr int kLostRun = kExitFault << 8;

enum class Next { kEndWithSuccess, kEndRefused, kAgainAtOnce, kAgainAfterPause };

Next after(int wait_status) {
  if (!WIFEXITED(wait_status)) return Next::kAgainAfterPause;  // killed by a signal
  switch (WEXITSTATUS(wait_status)) {
    case kExitSuccess: return Next::kEndWithSuccess;
    case kExitRefused: return Next::kEndRefused;
    case kExitAlarm: return Next::kAgainAtOnce;
    default: return Next::kAgainAfterPause;  // a fault, a caught signal, the unknown
  }
}

// In the child: never returns into the parent's code.
[[noreturn]] void run_in_child(const std::function<int()>& lock_run, const SupervisorSignals& signals,
                               pid_t parent) {
  signals.unblock_in_child();
  // A parent killed outright must not leave this run locking a terminal
  // that nobody waits for: its death hangs the run up.
  if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || getppid() != parent) _exit(kExitSignalBase + SIGHUP);
  int status;
  try {
    status = lock_run();
  } catch (const std::exception& e) {
    status = refuse(std::string("stopped: ") + e.what());
  }
  std::fflush(nullptr);
  _exit(status);
}

class Supervisor {
 public:
  explicit Supervisor(const std::function<int()>& lock_run) : lock_run_(lock_run) {}

  int run() {
    if (const Result<void> taken = signals_.take(); !taken) return refuse(taken.why());
    for (;;) {
      const pid_t child = fork();
      if (child == 0) run_in_child(lock_run_, signals_, parent_);
      std::optional<int> status;
      if (child < 0) {
        std::fprintf(stderr, "sentrik: could not start the lock: %s; trying again\n", std::strerror(errno));
      } else if (const std::optional<int> ending = wait_for_end(child, status)) {
        return end_with(child, *ending);
      }
      if (status && WIFSIGNALED(*status)) line_settings_.set_again();
      switch (child < 0 ? Next::kAgainAfterPause : after(*status)) {
        case Next::kEndWithSuccess: return kExitSuccess;
        case Next::kEndRefused: return kExitRefused;
        case Next::kAgainAtOnce: break;
        case Next::kAgainAfterPause:
          if (const std::optional<int> ending = pause()) return kExitSignalBase + *ending;
          break;
      }
    }
  }

 private:
  // The child's wait status into `status`, or the ending signal that came first.
  std::optional<int> wait_for_end(pid_t child, std::optional<int>& status) {
    for (;;) {
      if (reaped(child, status)) return std::nullopt;
      const std::optional<SupervisorSignals::Event> event = signals_.next(std::nullopt);
      if (event && event->ending_signal) return event->ending_signal;
    }
  }

  static bool reaped(pid_t child, std::optional<int>& status) {
    int wait_status = 0;
    const pid_t got = waitpid(child, &wait_status, WNOHANG);
    if (got == child) status = wait_status;
    // Gone unseen (nothing else reaps it, so never in practice): no success.
    if (got < 0 && errno == ECHILD) status = kLostRun;
    return status.has_value();
  }

  // The signal goes to the run, which gives the terminal back and ends; one
  // that does not end in time is killed. Never 0: the password was not typed.
  int end_with(pid_t child, int signal_number) {
    kill(child, signal_number);
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + kGraceToEnd;
    while (!reaped(child, status)) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= milliseconds::zero()) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        line_settings_.set_again();
        break;
      }
      if (const std::optional<SupervisorSignals::Event> event = signals_.next(left)) {
        if (event->ending_signal) kill(child, *event->ending_signal);
      }
    }
    // Killed before it caught its signals, the run gave nothing back.
    if (status && WIFSIGNALED(*status)) line_settings_.set_again();
    return kExitSignalBase + signal_number;
  }

  // The ending signal that cut the pause short, if one did.
  std::optional<int> pause() {
    const auto deadline = std::chrono::steady_clock::now() + kPauseAfterFault;
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= milliseconds::zero()) return std::nullopt;
      const std::optional<SupervisorSignals::Event> event = signals_.next(left);
      if (!event) return std::nullopt;
      if (event->ending_signal) return event->ending_signal;
    }
  }

  const std::function<int()>& lock_run_;
  const pid_t parent_ = getpid();
  SupervisorSignals signals_;
  const LineSettings line_settings_;
};

}  // namespace

int lock_until_match(const std::function<int()>& lock_run) { return Supervisor(lock_run).run(); }

}  // namespace sentrik::host
