/*
 * Turns the settings text into values, and edits it line by line while keeping the other lines.
 * Parsing is strict: one unknown key, repeated key or line without '=' refuses the whole text. The
 * editing functions do not validate, so a caller parses first, as store_settings does. Parser and
 * editors find keys through the same key_of, and so agree on which line holds a setting.
 */
#include "host/settings/settings_text.h"

#include <algorithm>
#include <vector>

namespace sentrik::host {

namespace {

// The carriage return is among them so that a file with CRLF line ends parses alike.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kNewFileHeader =
    "# Sentrik settings; see sentrik(1). The password is kept only as a hash.\n";

std::string_view trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// The views point into `text`, which must outlive them. A final newline adds no empty line: two
// lines that both end in one give two entries.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The key of a setting line, or nothing for blank and comment lines.
std::optional<std::string_view> key_of(std::string_view line) {
  const std::string_view content = trim(line);
  if (content.empty() || content[0] == '#') return std::nullopt;
  // Without an '=' find gives npos and the whole line becomes the key, so parse_settings has to
  // look for the '=' itself.
  return trim(content.substr(0, content.find('=')));
}

Failure malformed(int line, const std::string& why) {
  return failure("line " + std::to_string(line) + ": " + why);
}

}  // namespace

Result<SettingsValues> parse_settings(std::string_view text) {
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + nul, '\n'));
    return malformed(line, "it holds a NUL byte");
  }
  SettingsValues values;
  int owner_line = 0;
  int password_line = 0;
  int check_line = 0;
  const std::vector<std::string_view> lines = lines_of(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    const std::optional<std::string_view> key = key_of(lines[i]);
    if (!key) continue;
    const std::string_view content = trim(lines[i]);
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      return malformed(number, "expected 'key = value', found '" + std::string(content) + "'");
    }
    // The split is at the first '=', so a value may hold more of them: "password = a=b" gives
    // "a=b".
    const std::string value(trim(content.substr(equals + 1)));
    int* seen = nullptr;
    std::optional<std::string>* slot = nullptr;
    if (*key == kOwnerKey) {
      seen = &owner_line;
      slot = &values.owner;
    } else if (*key == kPasswordKey) {
      seen = &password_line;
      slot = &values.password;
    } else if (*key == kCheckKey) {
      if (value != kCheckOwnPassword && value != kCheckAccount) {
        return malformed(number, "check is '" + value + "'; it is '" + std::string(kCheckOwnPassword) +
                                     "' or '" + std::string(kCheckAccount) + "'");
      }
      seen = &check_line;
      slot = &values.check;
    } else {
      return malformed(number,
                       "unknown setting '" + std::string(*key) + "' (known: owner, password, check)");
    }
    // 0 stands for not seen yet, which works because line numbers start at 1.
    if (*seen != 0) {
      return malformed(number, std::string(*key) + " is set a second time (first on line " +
                                   std::to_string(*seen) + ")");
    }
    *seen = number;
    *slot = value;
  }
  return values;
}

std::string with_setting(std::string_view text, std::string_view key, std::string_view value) {
  const std::string line = std::string(key) + " = " + std::string(value);
  std::string out;
  bool replaced = false;
  for (std::string_view existing : lines_of(text)) {
    if (!replaced && key_of(existing) == key) {
      out += line;
      replaced = true;
    } else {
      out += existing;
    }
    // Added after the last line too, so that a setting appended to a text without a final newline
    // starts on its own line.
    out += '\n';
  }
  if (!replaced) {
    // Only a text with no lines at all gets the header; a file of comments alone keeps just its
    // own.
    if (out.empty()) out += kNewFileHeader;
    out += line + '\n';
  }
  return out;
}

std::string without_setting(std::string_view text, std::string_view key) {
  std::string out;
  for (std::string_view existing : lines_of(text)) {
    // Comment and blank lines survive: key_of gives nullopt for them, which equals no key.
    if (key_of(existing) == key) continue;
    out += existing;
    out += '\n';
  }
  return out;
}

}  // namespace sentrik::host
