#include "lock/notice_screen.h"

#include "console/pc_codes.h"

namespace sentrik {

namespace {

// The lock's name and version, with its blank at the end: a text of the
// lock's own, which the program's version (--version) does not change.
constexpr Text kTitle = literal("Sentrik v2.8 ");
constexpr Text kExplanation[] = {
    literal("This is a password protect, please take no offence by it."),
    literal("When the (P) promt comes up just type the password, and access"),
    literal("will be granted.  But If you mess up 5 times, you will be in"),
    literal("for an unpleasint time."),
    literal("Time"),
};
constexpr Text kPromptMarker = literal("(P)");

}  // namespace

void show_notice_screen(TextConsole& console, Text owner) {
  const Text greeting[] = {kGreetingBefore, owner, kGreetingAfter};
  console.set_foreground(colours::kReadable);
  console.clear_screen();
  console.write_line(kTitle);
  // The title is on row 1 and these blanks fill 2-4, so the greeting lands on 5, the explanation
  // on 6-10 and the marker on 13.
  for (int i = 0; i < 3; ++i) console.blank_line();
  console.write_line(greeting, 3);
  for (const Text& line : kExplanation) console.write_line(line);
  for (int i = 0; i < 2; ++i) console.blank_line();
  console.write_line(kPromptMarker);
}

}  // namespace sentrik
