// The line editor's table (src/console/tests/line_editor_cases.txt, which the
// simulated PC and DOS in DOSBox type too), typed into the program in a
// pseudo-terminal as a terminal sends the keys: the cursor stands where the
// table says, and every prompt row stays blank, the entry being hidden.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/tests/line_editor_table.h"
#include "host/process/refusal.h"
#include "host/tests/lock_fixture.h"

namespace sentrik::host::testing {
namespace {

// What a terminal sends for the keys of the table that are not characters.
struct TerminalKey {
  KeyCode key;
  const char* bytes;
};
constexpr TerminalKey kTerminalKeys[] = {
    {keys::kEnter, "\r"},       {keys::kBackspace, "\x7f"},  {keys::kTab, "\t"},
    {keys::kCtrlC, "\x03"},     {keys::kLeft, "\x1b[D"},     {keys::kRight, "\x1b[C"},
    {keys::kF1, "\x1bOP"},      {keys::kDel, "\x1b[3~"},     {keys::kAltX, "\x1bx"},
};

// The bytes a terminal sends for `keys`, in bursts: a lone Esc must be
// followed by a pause, or it and the next key are one Alt combination.
// Nothing where a terminal has no such key (Ctrl+Break).
std::optional<std::vector<std::string>> terminal_bursts(const std::vector<KeyCode>& keys) {
  std::vector<std::string> bursts(1);
  for (KeyCode key : keys) {
    const uint8_t c = keys::character(key);
    const auto named = std::find_if(std::begin(kTerminalKeys), std::end(kTerminalKeys),
                                    [key](const TerminalKey& k) { return k.key == key; });
    if (key == keys::kEsc) {
      bursts.back() += '\x1b';
      bursts.emplace_back();
    } else if (named != std::end(kTerminalKeys)) {
      bursts.back() += named->bytes;
    } else if (chars::printable(c)) {
      bursts.back() += static_cast<char>(c);
    } else {
      return std::nullopt;
    }
  }
  return bursts;
}

class LineEditorOnTheTerminal : public LockFixture {};

TEST_F(LineEditorOnTheTerminal, EachCaseOfTheTable) {
  const std::vector<sentrik::testing::LineEditorCase> cases =
      sentrik::testing::read_line_editor_cases(SENTRIK_LINE_EDITOR_CASES);
  ASSERT_FALSE(cases.empty());
  size_t typed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<std::string>> bursts = terminal_bursts(c.keys);
    if (!bursts) continue;  // a key no terminal sends
    ++typed;
    auto run = start({"--sound", "off"});
    ASSERT_TRUE(prompt_shown(*run)) << ScreenModel(run->output()).text();
    for (const std::string& burst : *bursts) {
      run->type(burst);
      run->settle(150);  // longer than the wait for a lone Esc
    }
    const ScreenModel screen(run->output());
    EXPECT_EQ(screen.cursor_row() + 1, c.cursor_row);
    EXPECT_EQ(screen.cursor_column() + 1, c.cursor_column);
    for (int row = 14; row <= 25; ++row) EXPECT_EQ(screen.row(row - 1), "") << "row " << row;
    run->send_signal(SIGTERM);
    EXPECT_EQ(run->exit_within(10000), kExitSignalBase + SIGTERM);
  }
  EXPECT_GT(typed, cases.size() / 2) << "most cases have keys a terminal sends";
}

}  // namespace
}  // namespace sentrik::host::testing
