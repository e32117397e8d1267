// Words of the terminal's terminfo entry, read while the entry is set up
// (by ncurses' screen or setupterm) and written later with nothing but
// write(2): by a process that is dying, or by a supervisor between runs.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace sentrik::terminal {

// CAN ends any escape sequence a write cut short, by a fault or a kill.
constexpr char kCancel = '\x18';

// The string capability `name` of the entry set up now; "" when it has none.
std::string terminfo_string(const char* name);

// What gives the terminal back from the lock's screen: CAN, the normal
// colours, the cursor shown, the normal screen; of these, only the words
// that still fit in `room` bytes.
std::string give_back_words(size_t room = std::numeric_limits<size_t>::max());

}  // namespace sentrik::terminal
