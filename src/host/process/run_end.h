// How a child of the program ended: a lock run, a guard, a command.
#pragma once

namespace sentrik::host {

// How one child ended, as its parent saw it.
struct RunEnd {
  enum class Kind {
    kExited,      // `number` is its exit status
    kKilled,      // by signal `number` (0: gone unseen), without giving anything back
    kNotStarted,  // no process could be had
  };
  Kind kind;
  int number = 0;
};

}  // namespace sentrik::host
