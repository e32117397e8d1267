#include "host/machine/logind_follower.h"

#include <limits.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "host/machine/machine_password.h"
#include "host/process/child_process.h"
#include "host/process/journal_stream.h"
#include "host/process/refusal.h"
#include "posix/printable.h"

namespace sentrik::host {

namespace {

// The program's own file, as the kernel names it, so that the lock it
// starts is this program and is named for it (started as /proc/self/exe,
// it would be "exe" to ps, pidof and the OOM killer). Read at each Lock: once
// an upgrade has replaced the file, the kernel names it " (deleted)", and the
// lock is the new program at the same path.
Result<std::string> this_program() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length < 0) return system_failure("cannot tell where this program is (/proc/self/exe)");
  if (static_cast<size_t>(length) >= sizeof path) return failure("this program's path is too long");
  std::string program(path, static_cast<size_t>(length));
  constexpr std::string_view kReplaced = " (deleted)";
  if (program.size() > kReplaced.size() &&
      program.compare(program.size() - kReplaced.size(), kReplaced.size(), kReplaced) == 0) {
    program.resize(program.size() - kReplaced.size());
  }
  return program;
}

// A Lock that locked nothing is a warning: the admin must see it.
void say_on_stderr(const std::string& line, int priority = LOG_INFO) {
  say_at(priority, "sentrik: --follow-logind: " + line);
}

// The Locks of one request come together (loginctl lock-sessions sends one
// to each session): those that come while the lock starts, and until none
// has come for this long, are answered by it.
constexpr std::chrono::milliseconds kOneRequest{200};
// A bus error's words are longer than a name.
constexpr size_t kMostReason = 200;

// Whether logind's Lock for `session` asks for the console's lock. A session
// whose seat logind cannot tell (gone already, say) locks it: the Lock is
// logind's, and a lock too many is the safe side. `answered`: a lock was
// started for the Locks that came with it.
bool asks_for_the_console(LogindSignals& signals, const std::string& session, bool answered,
                          const std::function<void(const std::string&)>& say) {
  const std::string what = answered ? "the lock just started answers it" : "locking the machine";
  // What the bus gives is data: escaped and bound before it is written.
  const std::string shown = printable(session);
  const Result<std::string> seat = signals.seat_of(session);
  if (!seat) {
    say("logind asks to lock session " + shown + ", whose seat it does not tell (" + printable(seat.why(), kMostReason) +
        "): " + what);
    return true;
  }
  if (*seat != kConsoleSeat) {
    say("ignored logind's Lock for session " + shown + ", which is on " +
        (seat->empty() ? std::string("no seat") : "seat " + printable(*seat)) + ", not " + kConsoleSeat);
    return false;
  }
  say("logind asks to lock session " + shown + " on " + kConsoleSeat + ": " + what);
  return true;
}

// Locks that are not logind's come from any peer on the bus, as many as it
// sends: the first of a burst is said, the others are counted and said in
// one line once the burst has lasted kIgnoredBurst, and so on while it lasts.
class IgnoredLocks {
 public:
  explicit IgnoredLocks(const std::function<void(const std::string&)>& say) : say_(say) {}

  void heard(const LogindEvent& event) {
    const std::string from = "session " + printable(event.session) + " from " + printable(event.sender);
    if (!since_) {
      say_("ignored a Lock for " + from + ", which is not logind");
      since_ = Clock::now();
      return;
    }
    ++more_;
    last_ = from;
  }
  // How long the follower may wait for the bus before the count is due.
  std::optional<std::chrono::milliseconds> due_in() const {
    if (!since_) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*since_ + kIgnoredBurst - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
  }
  // The count said once due; a burst with nothing more to count is over.
  void say_when_due() {
    if (!since_ || Clock::now() < *since_ + kIgnoredBurst) return;
    if (more_ == 0) {
      since_.reset();
      return;
    }
    say_("ignored " + std::to_string(more_) + " more Lock" + (more_ == 1 ? "" : "s") +
         " not from logind within " + std::to_string(kIgnoredBurst.count()) + " s, the last for " + last_);
    more_ = 0;
    since_ = Clock::now();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kIgnoredBurst{5};

  const std::function<void(const std::string&)>& say_;
  std::optional<Clock::time_point> since_;  // while a burst lasts
  size_t more_ = 0;
  std::string last_;
};

// The machine locked as --machine --detach locks it, which waits until it
// is; when it does not lock, its guard has said why (the machine locked
// already among the reasons).
void lock_detached(std::vector<std::string> command) {
  const Result<std::string> program = this_program();
  if (!program) {
    say_on_stderr("the lock could not be started: " + program.why(), LOG_WARNING);
    return;
  }
  command.front() = *program;
  const Result<RunEnd> end = run_command(command, CommandOutput::kInherited, std::nullopt);
  if (!end) {
    say_on_stderr("the lock could not be started: " + end.why(), LOG_WARNING);
  } else if (end->kind == RunEnd::Kind::kExited && end->number == kExitSuccess) {
    say_on_stderr("the machine is locked");
  } else if (end->kind == RunEnd::Kind::kExited) {
    say_on_stderr("no lock was started (status " + std::to_string(end->number) + ")", LOG_WARNING);
  } else {
    say_on_stderr("the lock ended by signal " + std::to_string(end->number) + " before it locked", LOG_WARNING);
  }
}

}  // namespace

std::string follow(LogindSignals& signals, const std::function<void()>& lock,
                   const std::function<void(const std::string&)>& say) {
  IgnoredLocks ignored(say);
  for (;;) {
    Result<std::vector<LogindEvent>> events = signals.next(ignored.due_in());
    if (!events) return events.why();
    bool locked = false;
    // By index: the Locks of the same request join the list as it is read.
    for (size_t i = 0; i < events->size(); ++i) {
      const LogindEvent event = (*events)[i];
      switch (event.kind) {
        case LogindEvent::Kind::kLock:
          if (asks_for_the_console(signals, event.session, locked, say) && !locked) {
            lock();
            locked = true;
            Result<std::vector<LogindEvent>> with_it = signals.until_quiet(kOneRequest);
            if (!with_it) return with_it.why();
            events->insert(events->end(), with_it->begin(), with_it->end());
          }
          break;
        case LogindEvent::Kind::kNotFromLogind:
          ignored.heard(event);
          break;
        case LogindEvent::Kind::kLogindGone:
          say("logind left the system bus; its Locks are followed again once it is back");
          break;
        case LogindEvent::Kind::kLogindBack:
          say("logind is on the system bus, as " + printable(event.sender));
          break;
      }
    }
    ignored.say_when_due();
  }
}

int follow_logind(const MachineRequest& machine) {
  if (const Result<std::string> program = this_program(); !program) {
    return refuse("--follow-logind: " + program.why());
  }
  Result<LogindSignals> signals = LogindSignals::connect();
  if (!signals) return refuse("--follow-logind: " + signals.why());
  say_on_stderr("following logind (" + printable(signals->logind()) + "): a Lock for a session on " + kConsoleSeat +
                " locks the machine");
  const std::string lost =
      follow(*signals, [&] { lock_detached(machine.detached_lock); }, [](const std::string& line) { say_on_stderr(line); });
  say_on_stderr(lost + "; ending, for its service to start it again", LOG_WARNING);
  return kExitFault;
}

}  // namespace sentrik::host
