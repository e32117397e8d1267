/*
 * Clears the process's dumpable flag, then sets both its soft and hard core size limits to zero,
 * stopping at the first step the system refuses.
 */
#include "host/process/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sentrik::host {

Result<void> forbid_core_dumps() {
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return system_failure("could not make the process undumpable");
  }
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0) {
    return system_failure("could not turn core dumps off");
  }
  return {};
}

}  // namespace sentrik::host
