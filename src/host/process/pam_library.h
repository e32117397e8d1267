// PAM's library, loaded only when the account's password is checked
// (--account, the account standing in under --until-match, the machine's
// lock): a lock with its own password neither maps nor relocates it, nor
// the modules it brings. Each function the program calls is named once in
// the list below; a new one is one more line.
#pragma once

#include <security/pam_appl.h>

#include "posix/result.h"
#include "terminal/shared_library.h"

#define SENTRIK_PAM_FUNCTIONS(X) \
  X(pam_start)                   \
  X(pam_end)                     \
  X(pam_strerror)                \
  X(pam_set_item)                \
  X(pam_authenticate)            \
  X(pam_acct_mgmt)

namespace sentrik::host {

// The functions, with the types of PAM's own header. Looked up as a linked
// library's would be, so that a preloaded stand-in for PAM (pam_wrapper)
// still takes the calls.
struct PamLibrary {
  static constexpr const char* kLibrary = "libpam.so.0";
  static constexpr const char* kWhat = "PAM's library";
  static constexpr bool kAsIfLinked = true;
  SENTRIK_FUNCTION_TABLE(SENTRIK_PAM_FUNCTIONS)
};

// Loaded on the first call; or why it cannot be.
inline Result<const PamLibrary*> pam_library() { return terminal::loaded_functions<PamLibrary>(); }

}  // namespace sentrik::host
