// The only place the lock reads keys: a hidden line, compared with the password.
#pragma once

#include "console/entry_line.h"
#include "console/text_console.h"
#include "lock/password_check.h"

namespace sentrik {

enum class PromptResult { kMatched, kNotMatched };

// Leaves foreground 0 and the cursor at the start of the row below the entry.
// The entry line is wiped before it returns.
PromptResult password_prompt(TextConsole& console, PasswordCheck& password, EntryLine& entry);

}  // namespace sentrik
