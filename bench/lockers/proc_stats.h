// What /proc tells of a running process: its memory, its threads, its
// libraries, and the CPU time and wake-ups of all its threads together.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace sentrik::bench {

struct Memory {
  long peak_kib = -1;       // VmHWM
  long resident_kib = -1;   // VmRSS
  long private_kib = -1;    // RssAnon: what no other process shares
  long threads = -1;
};
Memory memory_of(pid_t pid);

struct Activity {
  int64_t cpu_ns = 0;         // on a CPU, every thread (schedstat)
  int64_t wakeups = 0;        // voluntary context switches: each a sleep that ended
  int64_t forced = 0;         // involuntary ones
};
Activity activity_of(pid_t pid);

// The count of write calls the process has made (/proc/PID/io), or -1.
long writes_of(pid_t pid);

// The shared libraries mapped into the process (the dynamic loader among
// them), each file counted once; -1 if its maps cannot be read.
long libraries_of(pid_t pid);

}  // namespace sentrik::bench
