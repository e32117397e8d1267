#include "host/supervisor/supervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>

#include "host/process/child_process.h"
#include "host/process/refusal.h"
#include "host/supervisor/signal_sender.h"
#include "host/supervisor/supervisor_rules.h"
#include "posix/retry.h"
#include "posix/unique_fd.h"
#include "terminal/one_key.h"
#include "terminal/terminal_check.h"

namespace sentrik::host {

namespace {

using std::chrono::milliseconds;
using Clock = SupervisorSignals::Clock;

// Long enough that a run that ends at once (a fault at every start) does not
// spin, short enough that the lock is back before anyone can use what it
// guards, which stays held meanwhile.
constexpr milliseconds kPauseAfterFault{1000};
// How long a run told to end may take to end before it is killed.
constexpr milliseconds kGraceToEnd{5000};

// The terminal's hang-up ends a supervisor that guards it as SIGHUP would.
struct Ending {
  int signal_number;
  bool hung_up = false;
  pid_t sender = 0;
};

class Supervisor {
 public:
  explicit Supervisor(const Supervision& how) : how_(how), signals_(how.guarding) {}

  int run() {
    if (const Result<void> taken = signals_.take(); !taken) return refuse(taken.why());
    // A signal that comes meanwhile waits, and ends the first run.
    if (const Result<void> taken = take(); !taken) return refused(refuse(taken.why()));
    for (;;) {
      if (how_.before_each) {
        if (const Result<void> held = how_.before_each(); !held) std::fprintf(stderr, "sentrik: %s\n", held.why().c_str());
      }
      std::optional<Ending> ending;
      const RunEnd end = one_run(ending);
      if (ending) return end_by(*ending);
      const Decision decision = after_run(end, shown_);
      switch (decision.next) {
        case Decision::Next::kEnd:
          return decision.status == kExitRefused ? refused(decision.status) : decision.status;
        case Decision::Next::kAgainAtOnce:
          break;
        case Decision::Next::kHold:
          if (how_.hold) how_.hold();
          [[fallthrough]];
        case Decision::Next::kAgainAfterPause:
          if (const std::optional<Ending> cut_short = pause()) return end_by(*cut_short);
          break;
      }
    }
  }

 private:
  // Nothing is shown yet: what fails here, an exception too, is a refusal.
  Result<void> take() {
    if (!how_.take) return {};
    try {
      return how_.take();
    } catch (const std::exception& e) {
      return failure(std::string("stopped: ") + e.what());
    }
  }

  // The terminal guarded, if one is: standard input.
  int terminal() const { return how_.guarding == Guarding::kTerminal ? STDIN_FILENO : -1; }

  // One child from its fork to its end, or to the ending signal that came
  // first, in `ending`.
  RunEnd one_run(std::optional<Ending>& ending) {
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return not_started(std::strerror(errno));
    UniqueFd reports(report_pipe[0]);
    UniqueFd tell(report_pipe[1]);
    Result<ChildProcess> child = ChildProcess::start([&] {
      reports.reset();
      signals_.in_child();
      // A supervisor killed outright must not leave a run that nobody waits
      // for: its death hangs the run up.
      if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || getppid() != self_) return kExitSignalBase + SIGHUP;
      return how_.run(SupervisorLink{tell.get(), self_, tally_});
    });
    tell.reset();
    if (!child) return not_started(child.why());
    // Kept open until the child has ended, so that its writes never meet a
    // closed pipe.
    int watched = reports.get();
    std::optional<RunEnd> end;
    while (!(end = child->ended())) {
      const SupervisorSignals::Event event = signals_.next(watched, terminal(), std::nullopt);
      if (event.kind == SupervisorSignals::Event::kReadable) {
        if (!read_reports(watched)) watched = -1;  // the run's end
      } else if (event.kind == SupervisorSignals::Event::kEndingSignal) {
        ending = Ending{event.signal_number, false, event.sender};
      } else if (event.kind == SupervisorSignals::Event::kHangUp) {
        ending = Ending{SIGHUP, true};
      }
      if (ending) {
        end = end_child(*child, ending->signal_number);
        break;
      }
    }
    if (watched >= 0) read_reports(watched);  // bytes written just before the end
    return *end;
  }

  // What the pipe holds now; whether it may hold more.
  bool read_reports(int fd) {
    for (;;) {
      char bytes[64];
      const ssize_t got = read(fd, bytes, sizeof bytes);
      if (got < 0) return errno == EINTR || errno == EAGAIN;
      if (got == 0) return false;
      for (ssize_t i = 0; i < got; ++i) report(bytes[i]);
    }
  }

  void report(char byte) {
    if (byte == kWrongByte) {
      tally_.add_wrong(std::time(nullptr));
    } else if (byte == kAlarmByte) {
      tally_.add_alarm();
    } else if (byte == kShownByte && !shown_) {
      shown_ = true;
      if (how_.shown) how_.shown();
    }
  }

  RunEnd not_started(const std::string& why) {
    std::fprintf(stderr, "sentrik: could not start the lock: %s%s\n", why.c_str(), shown_ ? "; trying again" : "");
    return {RunEnd::Kind::kNotStarted};
  }

  // The signal goes to the run, which ends; one that does not end in time is
  // killed.
  RunEnd end_child(ChildProcess& child, int signal_number) {
    return child.end_within(signal_number, kGraceToEnd, [&](Clock::time_point deadline) {
      const SupervisorSignals::Event event = signals_.next(-1, -1, deadline);
      return ChildProcess::Waited{event.kind == SupervisorSignals::Event::kTimeOut,
                                  event.kind == SupervisorSignals::Event::kEndingSignal ? event.signal_number : 0};
    });
  }

  // The ending that cut the pause short, if one did.
  std::optional<Ending> pause() {
    const Clock::time_point deadline = Clock::now() + kPauseAfterFault;
    for (;;) {
      const SupervisorSignals::Event event = signals_.next(-1, terminal(), deadline);
      if (event.kind == SupervisorSignals::Event::kTimeOut) return std::nullopt;
      if (event.kind == SupervisorSignals::Event::kEndingSignal) return Ending{event.signal_number, false, event.sender};
      if (event.kind == SupervisorSignals::Event::kHangUp) return Ending{SIGHUP, true};
    }
  }

  // Never 0: the password was not typed.
  int end_by(const Ending& ending) {
    if (shown_ && !ending.hung_up) {
      if (how_.give_back) how_.give_back();
      if (how_.given_back_by) how_.given_back_by(signal_and_sender(ending.signal_number, ending.sender));
    }
    return kExitSignalBase + ending.signal_number;
  }

  // A refusal under a terminal left open stays readable until a key says it
  // was read: whatever started sentrik (tmux's lock-command, a profile)
  // goes on at once when it ends.
  int refused(int status) {
    const int fd = terminal();
    if (fd < 0 || !isatty(fd) || !isatty(STDERR_FILENO) || !terminal::in_the_foreground()) return status;
    const terminal::OneKeyAtATime keys(fd);
    if (!keys) return status;
    std::fputs("sentrik: this terminal is not locked; press a key to go on\n", stderr);
    for (;;) {
      const SupervisorSignals::Event event = signals_.next(fd, fd, std::nullopt);
      if (event.kind == SupervisorSignals::Event::kReadable) {
        char key;
        (void)retry_on_signal([&] { return read(fd, &key, 1); });
        return status;
      }
      if (event.kind == SupervisorSignals::Event::kEndingSignal || event.kind == SupervisorSignals::Event::kHangUp) {
        return status;
      }
    }
  }

  const Supervision& how_;
  const pid_t self_ = getpid();
  SupervisorSignals signals_;
  bool shown_ = false;
  AttemptTally tally_;  // of every run so far, handed to the next
};

}  // namespace

int supervise(const Supervision& how) noexcept { return Supervisor(how).run(); }

}  // namespace sentrik::host
