// What keeps a password out of places it could be read later.
#pragma once

#include "posix/result.h"

namespace sentrik::host {

// No core dump and no ptrace attach by other processes of the user: either
// would expose the memory that held what was typed. Why not, when the
// system refuses.
Result<void> forbid_core_dumps();

}  // namespace sentrik::host
