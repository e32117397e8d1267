// Which passwords the prompt can ever match, in words. The rule itself is
// the lock's (lock/field_rule.h).
#pragma once

#include <string>
#include <string_view>

#include "posix/result.h"

namespace sentrik::host {

// A password that starts with a blank or holds a comma is typed in quotes.
bool needs_quotes(std::string_view password);

// Whether `password` can ever unlock, and why not (the empty one can: Enter
// alone).
Result<void> typable(std::string_view password);

// An entry no one can type (the prompt takes only codes 32-126): the trial
// of the account's password at start, which must come out as no match.
constexpr char kUntypableEntry[] = "\x01";

}  // namespace sentrik::host
