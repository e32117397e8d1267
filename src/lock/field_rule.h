// Which part of the typed line is compared with the password: leading blanks
// skipped, then either the text between double quotes (the closing one may be
// missing) or the text up to the first comma.
#pragma once

#include "console/text.h"

namespace sentrik {

Text entry_field(Text line);

// How a password must be typed for entry_field to give it back whole, or
// why no line the prompt takes ever gives it.
enum class Typing {
  kAsItIs,
  kInQuotes,           // it starts with a blank or holds a comma
  kUntypableCharacter, // outside the printable codes 32-126
  kTooLong,            // longer than the entry line
  kLeadingQuote,       // a quote would be taken as the start of quotes
  kQuoteInQuotes,      // it must be quoted, and its quote would end them
  kTooLongInQuotes,    // it must be quoted, and the quote leaves no room
};

Typing how_to_type(Text password);

}  // namespace sentrik
