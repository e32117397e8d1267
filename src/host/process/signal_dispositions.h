// Signal dispositions set for a while: the ones found are kept and put back,
// the last set first, when asked or at the end.
#pragma once

#include <signal.h>

#include <utility>
#include <vector>

#include "posix/result.h"

namespace sentrik::host {

// A disposition running `handler` (or SIG_IGN, SIG_DFL) with `flags`,
// blocking no other signal.
struct sigaction disposition(void (*handler)(int), int flags = 0);

class SignalDispositions {
 public:
  SignalDispositions() = default;
  ~SignalDispositions() { restore(); }
  SignalDispositions(const SignalDispositions&) = delete;
  SignalDispositions& operator=(const SignalDispositions&) = delete;

  // Signal `number` gets `action`; the one found is kept. Why not, if it
  // could not be set.
  Result<void> set(int number, const struct sigaction& action);
  // Every disposition found back, the last set first; nothing more is kept.
  void restore();

 private:
  std::vector<std::pair<int, struct sigaction>> found_;
};

}  // namespace sentrik::host
