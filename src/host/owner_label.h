// The owner label of the greeting: UTF-8 in the settings file, PC character
// set bytes on the screen.
#pragma once

#include <string>
#include <string_view>

#include "lock/notice_screen.h"

namespace sentrik::host {

struct OwnerLabel {
  std::string cp437;  // when error is empty
  std::string error;  // why the label cannot be shown
};

OwnerLabel owner_label(std::string_view utf8);

// The login name, as the label when none is set; empty if it cannot be shown.
std::string default_owner_label();

}  // namespace sentrik::host
