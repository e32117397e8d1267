// The text of --help: the synopsis, what the lock does, the options as the
// option table gives them, and the exit statuses.
#pragma once

#include <string>

namespace sentrik::host {

std::string usage_text();

}  // namespace sentrik::host
