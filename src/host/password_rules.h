// Which passwords the prompt can ever match, in words. The rule itself is
// the lock's (lock/field_rule.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sentrik::host {

// A password that starts with a blank or holds a comma is typed in quotes.
bool needs_quotes(std::string_view password);

// Why `password` could never unlock, or nothing when it can be typed (the
// empty one can: Enter alone).
std::optional<std::string> unmatchable_reason(std::string_view password);

}  // namespace sentrik::host
