// The sets of signals the lock and its supervisor treat alike, each named
// for what it is, in one place. Each kind of process takes them one way:
// - a lock run (signals.h): a handler writes the number to a pipe that the
//   terminal PC's wait watches beside the keys, so that the lock's thread
//   gives the terminal back first; the mask stays as found, for its threads
//   and for the helpers PAM starts, and a fault is caught where it happens;
// - a supervisor (supervisor_signals.h): held blocked and read from a
//   signalfd in its one wait, beside its run's end and its terminal's
//   hang-up, so that nothing comes between a check and a wait;
// - a new password's question (settings/password_entry.cpp): handlers that
//   give the terminal's modes back where they run, since a stop must come
//   with the terminal as found, in the middle of the read it cuts short.
#pragma once

#include <signal.h>

#include <vector>

namespace sentrik::host {

// The keyboard's and job control's signals, ignored by every lock and by its
// supervisor: Ctrl+C, Ctrl+\ and Ctrl+Z are keys like any other, and a read
// or a mode change from the background must not stop it.
inline constexpr int kKeyboardAndJobSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// Job control's stops (Ctrl+Z, a read or a mode change from the background):
// a new password's question gives the terminal's echo back before it stops.
inline constexpr int kJobStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The signals whose default action ends the process and that a handler can
// catch, but for the faults a program raises on itself (kFaultSignals).
const std::vector<int>& ending_signals();

// The terminal changed under a lock run: its size, or its modes after a
// stop and continue. The run redraws or sets its modes again, and goes on.
inline constexpr int kTerminalChangeSignals[] = {SIGWINCH, SIGCONT};

// The faults a program raises on itself; a dying lock run gives its
// terminal back on them.
inline constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// The caller's terminal or pipe gone (a remote login cut off): the machine's
// guard ignores them, besides kKeyboardAndJobSignals.
inline constexpr int kCallerGoneSignals[] = {SIGHUP, SIGPIPE};

}  // namespace sentrik::host
