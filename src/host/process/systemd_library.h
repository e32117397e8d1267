// libsystemd, loaded only by the machine's lock, which asks logind who is at
// the console, and by --follow-logind, which hears logind's Lock on the
// system bus: every other way of running the program neither maps nor
// relocates it (nor the six libraries it brings). Each function the
// program calls is named once in the list below; a new one is one more line.
#pragma once

#include <systemd/sd-bus.h>
#include <systemd/sd-login.h>

#include "posix/result.h"
#include "terminal/shared_library.h"

#define SENTRIK_SYSTEMD_FUNCTIONS(X) \
  X(sd_seat_get_active) \
  X(sd_bus_add_match) \
  X(sd_bus_call_method) \
  X(sd_bus_error_free) \
  X(sd_bus_error_has_name) \
  X(sd_bus_flush_close_unref) \
  X(sd_bus_get_property) \
  X(sd_bus_message_get_path) \
  X(sd_bus_message_get_sender) \
  X(sd_bus_message_read) \
  X(sd_bus_message_unref) \
  X(sd_bus_open_system) \
  X(sd_bus_path_decode) \
  X(sd_bus_path_encode) \
  X(sd_bus_process) \
  X(sd_bus_slot_unref) \
  X(sd_bus_wait)

namespace sentrik::host {

// The functions, with the types of libsystemd's own headers.
struct SystemdLibrary {
  static constexpr const char* kLibrary = "libsystemd.so.0";
  static constexpr const char* kWhat = "systemd's library";
  SENTRIK_FUNCTION_TABLE(SENTRIK_SYSTEMD_FUNCTIONS)
};

// Loaded on the first call; or why it cannot be.
inline Result<const SystemdLibrary*> systemd_library() { return terminal::loaded_functions<SystemdLibrary>(); }

}  // namespace sentrik::host
