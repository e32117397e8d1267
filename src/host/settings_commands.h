// --set-password and --set-owner.
#pragma once

#include <string>

namespace sentrik::host {

// Asks for the new password (see password_entry.h), refuses one that could
// never unlock, stores its hash. Returns the exit status.
int set_password(const std::string& path);

int set_owner(const std::string& path, const std::string& label);

}  // namespace sentrik::host
