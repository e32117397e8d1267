// The follower of logind against a real dbus-daemon on a private bus (the
// tests' own private_bus.conf, in a folder of the test's own) with a
// stand-in for logind that owns its name and sends its signals. The follower
// runs here with a lock that only notes that it was asked for, so that this
// machine's consoles stay as they are; the program itself is run only where
// it locks nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/machine/logind_follower.h"
#include "host/machine/logind_signals.h"
#include "host/process/child_process.h"
#include "host/process/refusal.h"
#include "host/process/tests/exec_command.h"
#include "host/tests/lock_fixture.h"
#include "host/tests/program_run.h"

namespace sentrik::host::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kPatience{10000};
constexpr const char* kLocked = "(locked)";  // what the lock notes among the follower's words
const std::vector<std::string> kSessions = {"c1=seat0", "c4=seat0", "c2=seat1", "r3="};

// A program with its standard input and output on pipes, ended with
// SIGTERM and reaped at the end.
class PipedChild {
 public:
  PipedChild(const std::vector<std::string>& command) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    Result<ChildProcess> child = ChildProcess::start([&] {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      return exec_command(command);
    });
    if (child) child_.emplace(std::move(*child));
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~PipedChild() {
    end();
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
  }

  bool write_line(const std::string& line) {
    const std::string text = line + "\n";
    return write(to_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // The next line it writes; none when it writes none in time.
  std::optional<std::string> read_line(milliseconds timeout = kPatience) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      if (const size_t end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      pollfd readable{from_, POLLIN, 0};
      if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char buffer[256];
      const ssize_t got = read(from_, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<size_t>(got));
    }
  }
  // Ended as a service manager ends it, and reaped.
  void end() {
    if (!child_) return;
    EXPECT_TRUE(signal_process(child_->pid(), SIGTERM));
    child_->wait();
    child_.reset();
  }

 private:
  std::optional<ChildProcess> child_;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

// What the follower said and did, in order, from its own thread.
class Heard {
 public:
  void add(const std::string& line) {
    std::lock_guard<std::mutex> held(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }
  // Waits until `count` lines hold `part`.
  bool wait_for(const std::string& part, size_t count = 1) {
    std::unique_lock<std::mutex> held(mutex_);
    return changed_.wait_for(held, kPatience, [&] { return holding(part) >= count; });
  }
  size_t count(const std::string& part) {
    std::lock_guard<std::mutex> held(mutex_);
    return holding(part);
  }
  std::string all() {
    std::lock_guard<std::mutex> held(mutex_);
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
  }

 private:
  size_t holding(const std::string& part) const {
    const auto holds = [&](const std::string& line) { return line.find(part) != std::string::npos; };
    return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), holds));
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = ::testing::TempDir() + "sentrik-bus-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    daemon_.emplace(std::vector<std::string>{SENTRIK_DBUS_DAEMON,
                                             std::string("--config-file=") + SENTRIK_PRIVATE_BUS_CONF,
                                             "--address=unix:path=" + folder_ + "/bus", "--nofork", "--nopidfile",
                                             "--print-address=1"});
    const std::optional<std::string> address = daemon_->read_line();
    ASSERT_TRUE(address) << "dbus-daemon did not start";
    address_ = *address;
    ASSERT_EQ(setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1), 0);
  }

  void TearDown() override {
    if (follower_.joinable()) {
      bus_gone();
      follower_.join();
    }
    stand_in_.reset();
    daemon_.reset();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::filesystem::remove_all(folder_);
  }

  void start_stand_in() {
    std::vector<std::string> command{SENTRIK_LOGIND_STAND_IN};
    command.insert(command.end(), kSessions.begin(), kSessions.end());
    stand_in_.emplace(command);
    const std::optional<std::string> ready = stand_in_->read_line();
    ASSERT_TRUE(ready && ready->rfind("ready :", 0) == 0) << (ready ? *ready : "no word from the stand-in");
  }

  // The stand-in's command, done: the bus has routed all it sent.
  ::testing::AssertionResult logind(const std::string& command) {
    if (!stand_in_->write_line(command)) return ::testing::AssertionFailure() << "could not tell the stand-in";
    const std::optional<std::string> answer = stand_in_->read_line();
    if (answer != "ok") return ::testing::AssertionFailure() << command << ": " << answer.value_or("no answer");
    return ::testing::AssertionSuccess();
  }

  // The follower in a thread of its own, with a lock that notes itself.
  void start_follower() {
    ASSERT_NO_FATAL_FAILURE(start_stand_in());
    Result<LogindSignals> signals = LogindSignals::connect();
    ASSERT_TRUE(signals) << signals.why();
    follower_ = std::thread([this, signals = std::move(*signals)]() mutable {
      lost_ = follow(signals, [this] { heard_.add(kLocked); }, [this](const std::string& line) { heard_.add(line); });
    });
  }

  // Whatever the commands before it sent has reached the follower once it
  // has said what it made of a Lock it ignores; the locks noted by then.
  size_t locks_after_all_before() {
    const size_t barriers = heard_.count("session c2,");
    EXPECT_TRUE(logind("lock c2"));
    EXPECT_TRUE(heard_.wait_for("session c2,", barriers + 1)) << heard_.all();
    return heard_.count(kLocked);
  }

  // The bus's daemon ended, as when the system bus goes away.
  void bus_gone() { daemon_->end(); }

  std::string folder_;
  std::string address_;
  std::optional<PipedChild> daemon_;
  std::optional<PipedChild> stand_in_;
  std::thread follower_;
  std::string lost_;
  Heard heard_;
};

TEST_F(PrivateBus, OnlyLogindsLockForASessionOnSeat0Locks) {
  ASSERT_NO_FATAL_FAILURE(start_follower());
  const struct {
    const char* command;
    const char* said;  // what the follower says of it; "" for nothing
    size_t locks;
  } cases[] = {
      {"lock c1", "logind asks to lock session c1 on seat0: locking the machine", 1},
      {"lock c2", "ignored logind's Lock for session c2, which is on seat seat1, not seat0", 0},
      {"lock r3", "ignored logind's Lock for session r3, which is on no seat, not seat0", 0},
      // Only the password unlocks.
      {"unlock c1", "", 0},
      // Sent to everyone and to the follower by name: neither counts.
      {"forge c1", "ignored a Lock for session c1 from :", 0},
      // Only the bus says who owns logind's name. Said with the burst the
      // forged Lock before it began, below.
      {"forge-owner c4", "", 0},
      // A Lock from logind for a session it cannot tell the seat of locks.
      {"lock x9", "logind asks to lock session x9, whose seat it does not tell (", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t before = heard_.count(kLocked);
    const size_t said = *c.said ? heard_.count(c.said) : 0;
    ASSERT_TRUE(logind(c.command));
    if (*c.said) {
      EXPECT_TRUE(heard_.wait_for(c.said, said + 1)) << heard_.all();
    }
    EXPECT_EQ(locks_after_all_before(), before + c.locks) << heard_.all();
  }
  // Each forged Lock reached the follower twice, to everyone and by name:
  // the first is said, the three others once counted.
  EXPECT_TRUE(heard_.wait_for("ignored 3 more Locks not from logind within 5 s, the last for session c4 from :"))
      << heard_.all();
  EXPECT_EQ(heard_.count("which is not logind"), 1u) << heard_.all();
}

// Any peer may send a Lock, with any bytes in its session's id and as often
// as it likes: the follower's log gets them escaped, bound, and said once
// for the burst; logind's own Lock still locks at once meanwhile.
TEST_F(PrivateBus, AFloodOfForgedLocksIsSaidOnceEscaped) {
  ASSERT_NO_FATAL_FAILURE(start_follower());
  const std::string forged = "2\\nsentrik: the machine is locked\\e[2J";
  ASSERT_TRUE(logind("flood 300 " + forged));
  ASSERT_TRUE(logind("lock c1"));
  EXPECT_TRUE(heard_.wait_for(kLocked)) << heard_.all();
  EXPECT_TRUE(heard_.wait_for("ignored 299 more Locks not from logind within 5 s")) << heard_.all();
  EXPECT_TRUE(heard_.wait_for(
      "ignored a Lock for session 2\\x0asentrik: the machine is locked\\x1b[2J from :"))
      << heard_.all();
  EXPECT_EQ(heard_.count("not logind") + heard_.count("not from logind"), 2u) << heard_.all();
  const std::string all = heard_.all();
  for (char c : all) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "a control reached the log: " << int(c);
  }
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4) << all;  // four lines: nothing within one broke it
}

TEST_F(PrivateBus, LockSessionsLocksTheMachineOnce) {
  ASSERT_NO_FATAL_FAILURE(start_follower());
  ASSERT_TRUE(logind("lock-all"));
  for (const char* said :
       {"lock session c1 on seat0: locking the machine", "lock session c4 on seat0: the lock just started answers it",
        "session c2, which is on seat seat1", "session r3, which is on no seat"}) {
    EXPECT_TRUE(heard_.wait_for(said)) << said << "\n" << heard_.all();
  }
  EXPECT_EQ(locks_after_all_before(), 1u) << heard_.all();
}

TEST_F(PrivateBus, LogindRestartedIsFollowedUnderItsNewName) {
  ASSERT_NO_FATAL_FAILURE(start_follower());
  ASSERT_TRUE(logind("restart"));
  EXPECT_TRUE(heard_.wait_for("logind left the system bus; its Locks are followed again once it is back"))
      << heard_.all();
  EXPECT_TRUE(heard_.wait_for("logind is on the system bus, as :")) << heard_.all();
  // The connection that owned the name before is just another peer now.
  ASSERT_TRUE(logind("former c1"));
  EXPECT_TRUE(heard_.wait_for("ignored a Lock for session c1 from :")) << heard_.all();
  EXPECT_EQ(locks_after_all_before(), 0u) << heard_.all();
  ASSERT_TRUE(logind("lock c1"));
  EXPECT_EQ(locks_after_all_before(), 1u) << heard_.all();
}

TEST_F(PrivateBus, TheBusGoneEndsTheFollowingWithTheReason) {
  ASSERT_NO_FATAL_FAILURE(start_follower());
  bus_gone();
  follower_.join();
  EXPECT_EQ(lost_.rfind("lost the system bus: ", 0), 0u) << lost_;
  EXPECT_EQ(heard_.count(kLocked), 0u) << heard_.all();
}

// The program itself, as root, where it locks nothing: no logind on the
// bus, and a bus that goes away before any Lock.
TEST_F(PrivateBus, TheProgramRefusesWithoutLogindAndEndsWithAFaultWhenTheBusGoes) {
  if (geteuid() != 0) GTEST_SKIP() << "--machine needs root";
  const std::vector<std::string> command{SENTRIK_PROGRAM, "--machine", "--follow-logind"};
  const std::vector<std::string> environment{"DBUS_SYSTEM_BUS_ADDRESS=" + address_};
  {
    ProgramRun alone(command, environment);
    EXPECT_EQ(alone.exit_within(static_cast<int>(kPatience.count())), kExitRefused) << alone.output();
    EXPECT_NE(alone.output().find("sentrik: --follow-logind: logind (org.freedesktop.login1) is not on the system bus"),
              std::string::npos)
        << alone.output();
  }
  ASSERT_NO_FATAL_FAILURE(start_stand_in());
  ProgramRun follower(command, environment);
  ASSERT_TRUE(eventually([&] { return follower.output().find("sentrik: --follow-logind: following logind (:") !=
                                      std::string::npos; },
                         static_cast<int>(kPatience.count())))
      << follower.output();
  bus_gone();
  EXPECT_EQ(follower.exit_within(static_cast<int>(kPatience.count())), kExitFault) << follower.output();
  EXPECT_NE(follower.output().find("sentrik: --follow-logind: lost the system bus: "), std::string::npos)
      << follower.output();
  EXPECT_NE(follower.output().find("; ending, for its service to start it again"), std::string::npos)
      << follower.output();
}

}  // namespace
}  // namespace sentrik::host::testing
