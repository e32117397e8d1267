/*
 * Reads one line in the hidden foreground and turns the comparison of its entry field into the
 * result.
 */
#include "lock/password_prompt.h"

#include "console/pc_codes.h"
#include "lock/field_rule.h"

namespace sentrik {

namespace {
constexpr Text kNoPromptText = literal("");
}  // namespace

PromptResult password_prompt(TextConsole& console, PasswordCheck& password, EntryLine& entry) {
  console.set_foreground(colours::kHidden);
  console.read_line(kNoPromptText, entry);
  const bool matched = password.matches(entry_field(entry.text()));
  // Wiped only after the comparison, which still needs these characters.
  entry.wipe();
  return matched ? PromptResult::kMatched : PromptResult::kNotMatched;
}

}  // namespace sentrik
