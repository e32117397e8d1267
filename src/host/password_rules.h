// Which passwords the prompt can ever match, in words. The rule itself is
// the lock's (lock/field_rule.h).
#pragma once

#include <string>
#include <string_view>

#include "terminal/result.h"

namespace sentrik::host {

// A password that starts with a blank or holds a comma is typed in quotes.
bool needs_quotes(std::string_view password);

// Whether `password` can ever unlock, and why not (the empty one can: Enter
// alone).
Result<void> typable(std::string_view password);

}  // namespace sentrik::host
