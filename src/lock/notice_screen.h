// The screen in front of every password prompt.
#pragma once

#include "console/text.h"
#include "console/text_console.h"

namespace sentrik {

constexpr Text kGreetingBefore = literal("Welcome To  {");
constexpr Text kGreetingAfter = literal("}  Computer");
// The longest owner label that keeps the greeting on one row.
constexpr size_t kMaxOwnerLabel =
    TextConsole::kLongestOneRowLine - kGreetingBefore.length - kGreetingAfter.length;

// Draws rows 1-13 from a cleared screen in foreground 7 and leaves the
// cursor at the start of row 14, where the prompt asks.
void show_notice_screen(TextConsole& console, Text owner);

}  // namespace sentrik
