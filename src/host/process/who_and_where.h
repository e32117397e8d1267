// Which terminal the lock is on and which user runs it, as the record, PAM
// and tmux name them.
#pragma once

#include <string>

namespace sentrik::host {

// The device name of the terminal on standard input ("/dev/pts/3"), or ""
// when it has none; and the name the record gives it ("pts/3").
std::string terminal_device();
std::string terminal_label(const std::string& device);

// The real user id's login name, or its number when it has none.
std::string real_user_name();

}  // namespace sentrik::host
