// --until-match: a small parent that holds no secret and draws nothing runs
// the lock in a child again and again, until a run ends with the right
// password. So whatever started sentrik (tmux, a shell profile) gets its
// terminal back only after the password, whatever happens to one run.
#pragma once

#include <functional>

namespace sentrik::host {

// `lock_run` is one lock run, called in each child; its exit status decides:
// 0 ends the parent with 0; a refusal (2) would only repeat, so it ends the
// parent with 2 (the child has said why); after the alarm a fresh run
// starts at once; after a fault, a kill or any other end, a fresh run
// starts after a short pause. A signal that would end the parent (SIGTERM,
// SIGHUP, ...) is passed to the running child, which gives the terminal
// back; the parent then ends with 128 + the signal's number. Returns the
// parent's exit status.
int lock_until_match(const std::function<int()>& lock_run);

}  // namespace sentrik::host
