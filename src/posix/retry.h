// A system call again while a signal cut it short.
#pragma once

#include <cerrno>

namespace sentrik {

// `call()` until it gives anything but -1 with errno EINTR; that answer.
template <class Call>
auto retry_on_signal(Call call) {
  for (;;) {
    const auto got = call();
    if (!(got == -1 && errno == EINTR)) return got;
  }
}

}  // namespace sentrik
