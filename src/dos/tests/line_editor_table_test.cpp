// The line editor's table (line_editor_cases.txt) on the simulated PC: the
// same keys and the same expected prompt rows as the DOSBox tests use.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lock/run_lock.h"
#include "lock/tests/plain_password.h"
#include "sim/simulated_pc.h"

namespace sentrik::dos {
namespace {

// Reads a text table of named cases and replays each one's keys through run_lock on a fresh
// simulated PC, then compares the screen and cursor left behind. read_cases turns the table into
// Case values, using keys_of both for the keys typed and for the text expected in a row. A row
// that a case leaves out is expected to be blank, and a cursor left out is expected at 0, 0.
struct Case {
  std::string name;
  std::vector<KeyCode> keys;
  int cursor_row = 0, cursor_column = 0;
  std::map<int, std::string> rows;
};

// The BIOS form of a key: scan code in the high byte, character in the low one, which is 0 for
// keys such as Left that have no character.
const std::map<std::string, KeyCode> kKeys = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},   {"Backspace", 0x0E08}, {"Left", 0x4B00},
    {"Right", 0x4D00}, {"Tab", 0x0F09},   {"F1", 0x3B00},        {"CtrlC", 0x2E03},
    {"CtrlBreak", 0},  {"Del", 0x5300},   {"AltX", 0x2D00},
};

// Each token is a quoted text, hex: with four digits, or a name from kKeys, and may end in a
// repeat count: "ab"*2 Left gives a, b, a, b, 0x4B00. A name that kKeys lacks throws from at().
std::vector<KeyCode> keys_of(const std::string& tokens) {
  static const std::regex token(R"re(\s*(?:"([^"]*)"|hex:([0-9A-Fa-f]{4})|([A-Za-z][A-Za-z0-9]*))(?:\*(\d+))?)re");
  std::vector<KeyCode> keys;
  auto at = tokens.cbegin();
  std::smatch m;
  // match_continuous makes each token start just where the last one ended, so the loop stops at
  // malformed text instead of skipping over it.
  while (std::regex_search(at, tokens.cend(), m, token, std::regex_constants::match_continuous)) {
    std::vector<KeyCode> one;
    if (m[1].matched) {
      // The cast keeps characters from 0x80 up from being sign-extended into the high byte.
      for (char c : m[1].str()) one.push_back(static_cast<uint8_t>(c));
    } else if (m[2].matched) {
      one.push_back(static_cast<KeyCode>(std::stoul(m[2].str(), nullptr, 16)));
    } else {
      one.push_back(kKeys.at(m[3].str()));
    }
    const int times = m[4].matched ? std::stoi(m[4].str()) : 1;
    for (int i = 0; i < times; ++i) keys.insert(keys.end(), one.begin(), one.end());
    at = m[0].second;
  }
  // Only blanks may remain; a typing error in the table thus fails the test rather than shortening
  // the keys.
  if (std::string(at, tokens.cend()).find_first_not_of(" \t") != std::string::npos)
    throw std::runtime_error("bad key token in: " + tokens);
  return keys;
}

// The keys, cursor and row lines fill in the latest case, so a case line must come before them.
std::vector<Case> read_cases(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word, rest;
    words >> word;
    std::getline(words >> std::ws, rest);
    if (word == "case") {
      cases.push_back(Case{rest, {}, 0, 0, {}});
    } else if (word == "keys") {
      cases.back().keys = keys_of(rest);
    } else if (word == "cursor") {
      std::istringstream(rest) >> cases.back().cursor_row >> cases.back().cursor_column;
    } else if (word == "row") {
      const size_t space = rest.find(' ');
      std::string text;
      // Only the low byte of each code is kept, so hex:00C4 puts the single screen byte C4 in the
      // expected row.
      for (KeyCode k : keys_of(rest.substr(space + 1))) text += static_cast<char>(k & 0xFF);
      cases.back().rows[std::stoi(rest.substr(0, space))] = text;
    } else {
      throw std::runtime_error("unknown line: " + line);
    }
  }
  return cases;
}

TEST(LineEditorTable, EachCaseOnTheSimulatedPc) {
  const std::vector<Case> cases = read_cases(LINE_EDITOR_CASES);
  // Without this, a table holding no cases would pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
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
      // Pads to the full width, so stray characters right of the expected text fail too.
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
