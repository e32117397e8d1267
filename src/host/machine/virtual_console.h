// The Linux virtual consoles, through the kernel's VT calls: which one is in
// front, which is free, one brought to the front, switching forbidden and
// allowed again, one released; and a console's keys kept from its screen.
// Each call names the console and the reason when it fails. The calls that
// act on all consoles go through the one in front, so that they need no
// descriptor of a console that whoever took it may no longer hold.
#pragma once

#include <string>
#include <utility>

#include "posix/result.h"
#include "posix/unique_fd.h"

namespace sentrik::host {

// The device of console `number` (1 for /dev/tty1).
std::string console_device(int number);

// An open console, closed with the object.
class OpenConsole {
 public:
  // Opens console `number` for reading and writing, as no process's
  // controlling terminal; or why not.
  static Result<OpenConsole> open(int number);
  OpenConsole(OpenConsole&&) noexcept = default;
  OpenConsole& operator=(OpenConsole&&) = delete;

  int fd() const { return fd_.get(); }
  int number() const { return number_; }
  void close() { fd_.reset(); }

 private:
  OpenConsole(UniqueFd fd, int number) : fd_(std::move(fd)), number_(number) {}

  UniqueFd fd_;
  int number_;
};

// The console in front; or why there is none (no virtual consoles here, say).
Result<int> active_console();
// The first console that no process has open; or why there is none.
Result<int> free_console();
// Brings console `number` to the front and waits until it is there (at most
// a few seconds: a graphical session may refuse to let go, and while another
// program forbids switching it never comes).
Result<void> bring_to_front(int number);
// While forbidden, neither a key nor a program (chvt) switches consoles.
Result<void> forbid_switching();
Result<void> allow_switching();
// Raw keys and no echo on `console`: what is typed there is neither shown
// nor taken as a line or a signal, and waits to be read. What was typed
// already stays.
Result<void> hide_typing(const OpenConsole& console);
// Frees console `number`, which nobody may have open any longer.
Result<void> release_console(int number);

}  // namespace sentrik::host
