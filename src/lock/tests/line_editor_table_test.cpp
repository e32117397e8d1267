// The line editor's table (line_editor_cases.txt) on the simulated PC: the
// same keys and the same expected prompt rows as the DOSBox tests use.
#include <gtest/gtest.h>

#include <string>

#include "console/tests/line_editor_table.h"
#include "lock/run_lock.h"
#include "lock/tests/plain_password.h"
#include "sim/simulated_pc.h"

namespace sentrik::dos {
namespace {

TEST(LineEditorTable, EachCaseOnTheSimulatedPc) {
  const std::vector<testing::LineEditorCase> cases = testing::read_line_editor_cases(LINE_EDITOR_CASES);
  ASSERT_FALSE(cases.empty());
  for (const testing::LineEditorCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedPc pc;
    for (KeyCode k : c.keys) pc.type(k);
    testing::PlainPassword password("QZ%&~^QZ");
    EntryLine entry{};
    // With every key taken and nothing else to come, the simulated PC ends
    // the run where the lock waits at its prompt.
    EXPECT_THROW(run_lock(pc, LockSettings{literal("Test Owner"), password}, entry), std::logic_error);
    for (int row = 14; row <= 25; ++row) {
      std::string want = c.rows.count(row) ? c.rows.at(row) : "";
      want.resize(kScreenColumns, ' ');
      EXPECT_EQ(pc.row_text(row), want) << "row " << row;
    }
    EXPECT_EQ(pc.cursor_row(), c.cursor_row);
    EXPECT_EQ(pc.cursor_column(), c.cursor_column);
    EXPECT_TRUE(pc.cursor_visible());
    EXPECT_TRUE(pc.faults().empty());
  }
}

}  // namespace
}  // namespace sentrik::dos
