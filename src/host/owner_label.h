// The owner label of the greeting: UTF-8 in the settings file, PC character
// set bytes on the screen.
#pragma once

#include <string>
#include <string_view>

#include "lock/notice_screen.h"
#include "terminal/result.h"

namespace sentrik::host {

// The label as code page 437 bytes, or why it cannot be shown.
Result<std::string> owner_label(std::string_view utf8);

// The login name, as the label when none is set; empty if it cannot be shown.
std::string default_owner_label();

}  // namespace sentrik::host
