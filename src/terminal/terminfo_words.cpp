/*
 * Reads string capabilities from the current terminfo entry and joins those that fit behind a CAN.
 */
#include "terminal/terminfo_words.h"

#include <curses.h>
#include <term.h>

namespace sentrik::terminal {

std::string terminfo_string(const char* name) {
  const char* bytes = tigetstr(name);
  if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1)) return "";
  return bytes;
}

std::string give_back_words(size_t room) {
  std::string words(1, kCancel);
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const std::string bytes = terminfo_string(name);
    // A word that does not fit is skipped whole, never cut; a shorter later one may still go in.
    if (words.size() + bytes.size() <= room) words += bytes;
  }
  return words;
}

}  // namespace sentrik::terminal
