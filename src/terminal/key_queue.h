// Keys typed ahead, in order. When full the terminal is simply not read, so
// the rest wait in the terminal's own buffer and none is dropped.
#pragma once

#include <cstddef>

#include "console/pc.h"

namespace sentrik::terminal {

class KeyQueue {
 public:
  static constexpr size_t kCapacity = 1024;

  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == kCapacity; }
  size_t room() const { return kCapacity - count_; }
  void push(KeyCode key) {
    keys_[(first_ + count_) % kCapacity] = key;
    ++count_;
  }
  KeyCode pop() {
    const KeyCode key = keys_[first_];
    keys_[first_] = 0;  // typed keys do not linger
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return key;
  }

 private:
  KeyCode keys_[kCapacity] = {};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace sentrik::terminal
