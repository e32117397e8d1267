// The supervisor's signals, in this test's own process: what each mode
// ignores, what ends it, and the kernel's own signals (SysRq+E's SIGTERM),
// which end a supervisor that guards a terminal but never the machine's.
#include "host/supervisor/supervisor_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "host/process/signal_sets.h"
#include "host/process/signals.h"

namespace sentrik::host {
namespace {

using Event = SupervisorSignals::Event;

// `number` as the kernel sends it to every process, or as kill(2) does.
void send_to_self(int number, bool from_the_kernel) {
  if (!from_the_kernel) {
    ASSERT_EQ(kill(getpid(), number), 0);
    return;
  }
  siginfo_t info{};
  info.si_signo = number;
  info.si_code = SI_KERNEL;  // a process may send itself no other way
  ASSERT_EQ(syscall(SYS_rt_sigqueueinfo, getpid(), number, &info), 0);
}

bool ignored(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

Event next_within_a_moment(SupervisorSignals& signals) {
  return signals.next(-1, -1, SupervisorSignals::Clock::now() + std::chrono::milliseconds(100));
}

TEST(SupervisorSignals, WhatEndsEachMode) {
  const struct {
    const char* what;
    Guarding guarding;
    int signal;
    bool from_the_kernel;
    bool ends;
  } rows[] = {
      {"SIGTERM, guarding a terminal", Guarding::kTerminal, SIGTERM, false, true},
      {"SIGTERM, guarding the machine", Guarding::kMachine, SIGTERM, false, true},
      {"SIGTERM from the kernel, guarding a terminal", Guarding::kTerminal, SIGTERM, true, true},
      {"SIGTERM from the kernel, guarding the machine", Guarding::kMachine, SIGTERM, true, false},
      {"the terminal hung up, guarding it", Guarding::kTerminal, SIGHUP, true, true},
      {"SIGHUP, guarding a terminal", Guarding::kTerminal, SIGHUP, false, true},
      {"SIGHUP, guarding the machine", Guarding::kMachine, SIGHUP, false, false},
      {"SIGPIPE, guarding the machine", Guarding::kMachine, SIGPIPE, false, false},
      {"SIGUSR1, guarding the machine", Guarding::kMachine, SIGUSR1, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SupervisorSignals signals(row.guarding);
    ASSERT_TRUE(signals.take());
    send_to_self(row.signal, row.from_the_kernel);
    const Event event = next_within_a_moment(signals);
    if (row.ends) {
      EXPECT_EQ(event.kind, Event::kEndingSignal);
      EXPECT_EQ(event.signal_number, row.signal);
      // kill(2)'s sender as the kernel names it; none for the kernel's own.
      EXPECT_EQ(event.sender, row.from_the_kernel ? 0 : getpid());
    } else {
      EXPECT_EQ(event.kind, Event::kTimeOut);
    }
  }
}

TEST(SupervisorSignals, TheKeyboardsAndJobControlsAreIgnoredInBothModesAndInTheRuns) {
  for (const Guarding guarding : {Guarding::kTerminal, Guarding::kMachine}) {
    {
      SupervisorSignals signals(guarding);
      ASSERT_TRUE(signals.take());
      for (int number : kKeyboardAndJobSignals) EXPECT_TRUE(ignored(number)) << number;
      EXPECT_EQ(ignored(SIGHUP), guarding == Guarding::kMachine);
      // A child's end comes as an event, never reaped unseen.
      ASSERT_EQ(kill(getpid(), SIGCHLD), 0);
      EXPECT_EQ(next_within_a_moment(signals).kind, Event::kChildEnded);
      // In a run: the lock's own signals as found, these still ignored.
      signals.in_child();
      EXPECT_FALSE(ignored(SIGHUP));
      for (int number : kKeyboardAndJobSignals) EXPECT_TRUE(ignored(number)) << number;
      sigset_t blocked;
      sigprocmask(SIG_SETMASK, nullptr, &blocked);
      EXPECT_FALSE(sigismember(&blocked, SIGTERM));
    }
    for (int number : kKeyboardAndJobSignals) EXPECT_FALSE(ignored(number)) << "not given back: " << number;
  }
}

}  // namespace
}  // namespace sentrik::host
