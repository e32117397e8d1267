// The line editor's table of cases (line_editor_cases.txt), read for each
// PC that types them: the keys of a case as BIOS key codes, where the cursor
// then stands and what the prompt rows hold.
#pragma once

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/pc_codes.h"

namespace sentrik::testing {

struct LineEditorCase {
  std::string name;
  std::vector<KeyCode> keys;
  int cursor_row = 0, cursor_column = 0;  // from 1
  std::map<int, std::string> rows;        // row (from 1) to the characters stored there
};

inline const std::map<std::string, KeyCode>& line_editor_key_names() {
  static const std::map<std::string, KeyCode> kNames = {
      {"Enter", keys::kEnter}, {"Esc", keys::kEsc},     {"Backspace", keys::kBackspace},
      {"Left", keys::kLeft},   {"Right", keys::kRight}, {"Tab", keys::kTab},
      {"F1", keys::kF1},       {"CtrlC", keys::kCtrlC}, {"CtrlBreak", keys::kCtrlBreak},
      {"Del", keys::kDel},     {"AltX", keys::kAltX},
  };
  return kNames;
}

inline std::vector<KeyCode> line_editor_keys(const std::string& tokens) {
  static const std::regex token(R"re(\s*(?:"([^"]*)"|hex:([0-9A-Fa-f]{4})|([A-Za-z][A-Za-z0-9]*))(?:\*(\d+))?)re");
  std::vector<KeyCode> keys;
  auto at = tokens.cbegin();
  std::smatch m;
  while (std::regex_search(at, tokens.cend(), m, token, std::regex_constants::match_continuous)) {
    std::vector<KeyCode> one;
    if (m[1].matched) {
      for (char c : m[1].str()) one.push_back(static_cast<uint8_t>(c));
    } else if (m[2].matched) {
      one.push_back(static_cast<KeyCode>(std::stoul(m[2].str(), nullptr, 16)));
    } else {
      one.push_back(line_editor_key_names().at(m[3].str()));
    }
    const int times = m[4].matched ? std::stoi(m[4].str()) : 1;
    for (int i = 0; i < times; ++i) keys.insert(keys.end(), one.begin(), one.end());
    at = m[0].second;
  }
  if (std::string(at, tokens.cend()).find_first_not_of(" \t") != std::string::npos)
    throw std::runtime_error("bad key token in: " + tokens);
  return keys;
}

inline std::vector<LineEditorCase> read_line_editor_cases(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::vector<LineEditorCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word, rest;
    words >> word;
    std::getline(words >> std::ws, rest);
    if (word == "case") {
      cases.push_back(LineEditorCase{rest, {}, 0, 0, {}});
    } else if (word == "keys") {
      cases.back().keys = line_editor_keys(rest);
    } else if (word == "cursor") {
      std::istringstream(rest) >> cases.back().cursor_row >> cases.back().cursor_column;
    } else if (word == "row") {
      const size_t space = rest.find(' ');
      std::string text;
      for (KeyCode k : line_editor_keys(rest.substr(space + 1))) text += static_cast<char>(k & 0xFF);
      cases.back().rows[std::stoi(rest.substr(0, space))] = text;
    } else {
      throw std::runtime_error("unknown line: " + line);
    }
  }
  return cases;
}

}  // namespace sentrik::testing
