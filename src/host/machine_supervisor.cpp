#include "host/machine_supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/exit_status.h"
#include "host/signals.h"

namespace sentrik::host {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Long enough that a run that ends at once (a fault at every start) does not
// spin, short enough that the lock is back before anyone can use the machine:
// the console stays in front and locked meanwhile.
constexpr milliseconds kPauseAfterFault{1000};
// How long a child told to end may take to give its console back before it
// is killed.
constexpr milliseconds kGraceToEnd{5000};
// How often the runs are looked at when poll itself fails.
constexpr milliseconds kLookAgain{100};

// Ignored by the parent: the keyboard's signals, and what the caller's
// terminal going away sends.
constexpr int kIgnored[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGPIPE};

// What the parent is told while it waits.
struct Event {
  enum Kind { kChildEnded, kEndingSignal, kLockedFdReadable, kTimeOut } kind;
  int signal_number = 0;
};

class ParentSignals {
 public:
  ParentSignals() = default;
  ~ParentSignals() { give_back(); }
  ParentSignals(const ParentSignals&) = delete;
  ParentSignals& operator=(const ParentSignals&) = delete;

  Result<void> take() {
    for (int number : kIgnored) {
      if (Result<void> set = found_.set(number, disposition(SIG_IGN)); !set) return set;
    }
    // A SIGCHLD ignored by whatever started sentrik would reap the runs unseen.
    if (Result<void> set = found_.set(SIGCHLD, disposition(SIG_DFL)); !set) return set;

    sigset_t waited;
    sigemptyset(&waited);
    for (int number : ending_signals()) {
      if (number != SIGHUP && number != SIGPIPE) sigaddset(&waited, number);
    }
    sigaddset(&waited, SIGCHLD);
    if (sigprocmask(SIG_BLOCK, &waited, &found_mask_) != 0) {
      return system_failure("could not hold the signals back");
    }
    mask_taken_ = true;
    fd_ = signalfd(-1, &waited, SFD_CLOEXEC);
    if (fd_ < 0) return system_failure("could not watch the signals");
    return {};
  }

  // In a child just forked: the signals as the caller left them, so that the
  // lock run catches its own.
  void give_back() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    found_.restore();
    if (mask_taken_) sigprocmask(SIG_SETMASK, &found_mask_, nullptr);
    mask_taken_ = false;
  }

  // The next signal, or `locked_fd` readable (when >= 0), or the time out.
  Event next(int locked_fd, std::optional<Clock::time_point> deadline) {
    for (;;) {
      int timeout = -1;
      if (deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) return {Event::kTimeOut};
        timeout = static_cast<int>(left);
      }
      pollfd watched[2] = {{fd_, POLLIN, 0}, {locked_fd, POLLIN, 0}};
      const int ready = poll(watched, locked_fd >= 0 ? 2 : 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        // Nothing to wait with: the runs go on, looked at now and then.
        std::fprintf(stderr, "sentrik: cannot wait for the lock: %s\n", std::strerror(errno));
        std::this_thread::sleep_for(kLookAgain);
        return {Event::kChildEnded};
      }
      if (ready == 0) continue;  // the deadline is checked above
      if (locked_fd >= 0 && watched[1].revents != 0) return {Event::kLockedFdReadable};
      signalfd_siginfo info{};
      if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      if (info.ssi_signo == SIGCHLD) return {Event::kChildEnded};
      // Sent by the kernel, not by root: SysRq+E at the locked console.
      if (info.ssi_code == SI_KERNEL) continue;
      return {Event::kEndingSignal, static_cast<int>(info.ssi_signo)};
    }
  }

 private:
  int fd_ = -1;
  sigset_t found_mask_{};
  bool mask_taken_ = false;
  SignalDispositions found_;
};

// Never returns into the parent's code.
[[noreturn]] void run_in_child(const LockRuns& runs, ParentSignals& signals, pid_t parent, int locked_fd) {
  signals.give_back();
  // A parent killed outright must not leave a run that nobody waits for:
  // its death hangs the run up, and the console stays locked.
  if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || getppid() != parent) _exit(kExitSignalBase + SIGHUP);
  int status;
  try {
    status = runs.run(locked_fd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sentrik: the lock stopped on a fault: %s\n", e.what());
    status = kExitFault;
  }
  std::fflush(nullptr);
  _exit(status);
}

enum class Next { kEnd, kAgainAtOnce, kAgainAfterPause };

class Supervisor {
 public:
  explicit Supervisor(const LockRuns& runs) : runs_(runs) {}

  int run() {
    if (const Result<void> taken = signals_.take(); !taken) return refuse(taken.why());
    // A signal that comes meanwhile waits, and ends the first run.
    if (const Result<void> taken = runs_.take(); !taken) return refuse(taken.why());
    for (;;) {
      if (const Result<void> held = runs_.before_each(); !held) {
        std::fprintf(stderr, "sentrik: %s\n", held.why().c_str());
      }
      int status = 0;
      std::optional<int> ending;
      const Next next = one_run(status, ending);
      if (ending) return kExitSignalBase + *ending;
      if (next == Next::kEnd) return status;
      if (next == Next::kAgainAfterPause) {
        if (const std::optional<int> cut_short = pause()) return kExitSignalBase + *cut_short;
      }
    }
  }

 private:
  // One child from fork to its end: what comes next, with the status to end
  // with in `status`, or the ending signal that came first in `ending`.
  Next one_run(int& status, std::optional<int>& ending) {
    int locked_pipe[2];
    if (pipe2(locked_pipe, O_CLOEXEC) != 0) {
      std::fprintf(stderr, "sentrik: could not start the lock: %s; trying again\n", std::strerror(errno));
      return Next::kAgainAfterPause;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(locked_pipe[0]);
      run_in_child(runs_, signals_, parent_, locked_pipe[1]);
    }
    close(locked_pipe[1]);
    if (child < 0) {
      close(locked_pipe[0]);
      std::fprintf(stderr, "sentrik: could not start the lock: %s; trying again\n", std::strerror(errno));
      return Next::kAgainAfterPause;
    }
    // Kept open until the child has ended, so that its one write never
    // meets a closed pipe.
    int watched = locked_pipe[0];
    std::optional<int> wait_status;
    while (!wait_status) {
      const Event event = signals_.next(watched, std::nullopt);
      if (event.kind == Event::kLockedFdReadable) {
        char byte;
        const ssize_t got = read(watched, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        watched = -1;  // the byte, or the end of a run that never locked
        if (got == 1 && !locked_) {
          locked_ = true;
          runs_.locked();
        }
      } else if (event.kind == Event::kEndingSignal) {
        end_child(child, event.signal_number);
        ending = event.signal_number;
        break;
      }
      wait_status = reaped(child);
    }
    close(locked_pipe[0]);
    if (ending) return Next::kEnd;
    return after(*wait_status, status);
  }

  // What a run's end means, and the status when it is the end.
  Next after(int wait_status, int& status) const {
    if (!WIFEXITED(wait_status)) return Next::kAgainAfterPause;  // killed
    switch (WEXITSTATUS(wait_status)) {
      case kExitSuccess:
        status = kExitSuccess;
        return Next::kEnd;
      case kExitRefused:
        // Before any run locked the console, a refusal would only repeat:
        // the machine is given back, having shown nothing. After, ending
        // would unlock it.
        status = kExitRefused;
        return locked_ ? Next::kAgainAfterPause : Next::kEnd;
      case kExitAlarm:
        return Next::kAgainAtOnce;
      default:
        return Next::kAgainAfterPause;  // a fault, a caught signal, the unknown
    }
  }

  static std::optional<int> reaped(pid_t child) {
    int wait_status = 0;
    const pid_t got = waitpid(child, &wait_status, WNOHANG);
    if (got == child) return wait_status;
    // Gone unseen (nothing else reaps it): as a fault, never a success.
    if (got < 0 && errno == ECHILD) return kExitFault << 8;
    return std::nullopt;
  }

  // The signal goes to the run, which gives its console back and ends; one
  // that does not end in time is killed.
  void end_child(pid_t child, int signal_number) {
    kill(child, signal_number);
    const Clock::time_point deadline = Clock::now() + kGraceToEnd;
    while (!reaped(child)) {
      const Event event = signals_.next(-1, deadline);
      if (event.kind == Event::kTimeOut) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return;
      }
      if (event.kind == Event::kEndingSignal) kill(child, event.signal_number);
    }
  }

  // The ending signal that cut the pause short, if one did.
  std::optional<int> pause() {
    const Clock::time_point deadline = Clock::now() + kPauseAfterFault;
    for (;;) {
      const Event event = signals_.next(-1, deadline);
      if (event.kind == Event::kTimeOut) return std::nullopt;
      if (event.kind == Event::kEndingSignal) return event.signal_number;
    }
  }

  const LockRuns& runs_;
  const pid_t parent_ = getpid();
  ParentSignals signals_;
  bool locked_ = false;
};

}  // namespace

int supervise_lock_runs(const LockRuns& runs) noexcept { return Supervisor(runs).run(); }

}  // namespace sentrik::host
