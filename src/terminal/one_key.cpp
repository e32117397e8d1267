#include "terminal/one_key.h"

namespace sentrik::terminal {

OneKeyAtATime::OneKeyAtATime(int fd) {
  Result<TerminalModes> found = TerminalModes::read(fd);
  if (!found) return;
  modes_.emplace(*found);
  set_ = modes_->hold(TypedAhead::kDropped);
}

OneKeyAtATime::~OneKeyAtATime() {
  if (set_) modes_->give_back(TypedAhead::kKept);
}

}  // namespace sentrik::terminal
