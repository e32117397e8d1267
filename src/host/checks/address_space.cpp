#include "host/checks/address_space.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "posix/unique_fd.h"

namespace sentrik::host {

namespace {

constexpr size_t kKib = 1024;
// What a run maps beside its threads and the check: the screen (ncurses,
// the terminal's description), the sound's library, the record, the
// signals. Measured at about 2.5 MiB under tmux with libasound loaded, yet
// 6 MiB over the rest was once found short by up to 256 KiB; 8, so that a
// terminal or a sound library of another size still fits. (Threads share
// one heap, set in main: a thread's own arena would reserve 64 MiB.)
constexpr size_t kRunOwnBytes = 8 * 1024 * kKib;
// A glibc thread's stack when no size was asked for, and its guard page.
constexpr size_t kGuardBytes = 4 * kKib;
// /proc/self/statm: seven numbers.
constexpr size_t kMostStatmBytes = 256;

// The address space mapped now, from the first number of /proc/self/statm
// (in pages); 0 when it cannot be read.
size_t in_use_now() {
  const UniqueFd statm(open("/proc/self/statm", O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!statm) return 0;
  char text[kMostStatmBytes + 1];
  const ssize_t got = read(statm.get(), text, kMostStatmBytes);
  if (got <= 0) return 0;
  text[got] = '\0';
  return std::strtoull(text, nullptr, 10) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The stack each new thread maps: glibc's default, from the stack limit.
size_t thread_stack_bytes() {
  pthread_attr_t attributes;
  size_t bytes = 0;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
  }
  return bytes + kGuardBytes;
}

std::string kib(size_t bytes) { return std::to_string((bytes + kKib - 1) / kKib) + " KiB"; }

}  // namespace

int run_threads(bool sound_may_be_alsa) { return sound_may_be_alsa ? 3 : 2; }

Result<void> room_for_the_run(const RunNeeds& needs) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
  const size_t stacks = static_cast<size_t>(needs.threads) * thread_stack_bytes();
  const size_t in_use = in_use_now();
  const size_t needed = in_use + needs.check_bytes + stacks + kRunOwnBytes;
  if (needed <= limit.rlim_cur) return {};
  return failure("the address space allowed (ulimit -v " + std::to_string(limit.rlim_cur / kKib) +
                 ") is too small for the lock: it needs " + kib(needed) + " (" + kib(in_use) + " in use, " +
                 kib(needs.check_bytes) + " for a check of the password, " + kib(stacks) + " for " +
                 std::to_string(needs.threads) + " threads' stacks, " + kib(kRunOwnBytes) +
                 " for the screen and sound), so no check could be made and the lock would never open; "
                 "allow at least that with: ulimit -v " + std::to_string((needed + kKib - 1) / kKib));
}

}  // namespace sentrik::host
