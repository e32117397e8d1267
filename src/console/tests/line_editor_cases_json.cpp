// The line editor's table as JSON, for the DOSBox tests in Python: read by
// the one reader of the table (line_editor_table.h), so that every PC types
// the same keys. Each case: its name, its keys as BIOS key codes, the
// cursor (row, column from 1), and each given row as its character bytes.
//   line_editor_cases_json CASES.txt OUT.json
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "console/tests/line_editor_table.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CASES.txt OUT.json\n", argv[0]);
    return 2;
  }
  try {
    const auto cases = sentrik::testing::read_line_editor_cases(argv[1]);
    std::ofstream out(argv[2]);
    out << "[\n";
    for (size_t i = 0; i < cases.size(); ++i) {
      const auto& c = cases[i];
      out << " {\"name\": " << quoted(c.name) << ", \"keys\": [";
      for (size_t k = 0; k < c.keys.size(); ++k) out << (k ? ", " : "") << c.keys[k];
      out << "], \"cursor\": [" << c.cursor_row << ", " << c.cursor_column << "], \"rows\": {";
      bool first = true;
      for (const auto& [row, text] : c.rows) {
        out << (first ? "" : ", ") << "\"" << row << "\": [";
        for (size_t b = 0; b < text.size(); ++b) out << (b ? ", " : "") << int{static_cast<unsigned char>(text[b])};
        out << "]";
        first = false;
      }
      out << "}}" << (i + 1 < cases.size() ? "," : "") << "\n";
    }
    out << "]\n";
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
