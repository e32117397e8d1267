// Which passwords the prompt can ever match. The prompt skips leading
// blanks, ends the password at a comma, and takes a leading double quote as
// the start of a quoted password, so some passwords can never be typed.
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
