/*
 * Turns core dumps off by two separate settings, and succeeds only when both took.
 */
#include "host/hygiene.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sentrik::host {

Result<void> forbid_core_dumps() {
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return failure(std::string("could not make the process undumpable: ") + std::strerror(errno));
  }
  // With the hard limit at zero too, an unprivileged process cannot raise the soft one again.
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0) {
    return failure(std::string("could not turn core dumps off: ") + std::strerror(errno));
  }
  return {};
}

}  // namespace sentrik::host
