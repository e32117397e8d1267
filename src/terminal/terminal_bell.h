// A request for the terminal bell, made from any thread and rung by the
// thread that draws, between screen updates, so that the BEL byte never lands
// inside an escape sequence.
#pragma once

#include <atomic>

namespace sentrik::terminal {

class TerminalBell {
 public:
  void request() { due_.store(true); }
  bool take() { return due_.exchange(false); }

 private:
  std::atomic<bool> due_{false};
};

}  // namespace sentrik::terminal
