// Which part of the typed line is compared with the password: leading blanks
// skipped, then either the text between double quotes (the closing one may be
// missing) or the text up to the first comma.
#pragma once

#include "console/text.h"

namespace sentrik {

Text entry_field(Text line);

}  // namespace sentrik
