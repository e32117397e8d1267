// libFuzzer: the settings file's text. Any text is parsed or refused with
// the number of a line it has; and where it parses, setting a value gives a
// text that parses and holds that value, keeps the other setting, and keeps
// every line it did not replace, in order.
// Input: the first byte picks the key, the bytes up to the first line feed
// are the value, the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings/settings_text.h"

namespace {

using sentrik::Result;
using sentrik::host::SettingsValues;

constexpr std::string_view kBlanks = " \t\r";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(kBlanks) - first + 1));
}

// A line that sets `key`: not blank, not a comment, and `key` before its '='.
bool sets(const std::string& line, const std::string& key) {
  const std::string content = trimmed(line);
  return !content.empty() && content[0] != '#' && trimmed(content.substr(0, content.find('='))) == key;
}

[[noreturn]] void report(const char* what, const std::string& text, const std::string& detail) {
  std::fprintf(stderr, "settings text: %s\n--- detail:\n%s\n--- text (%zu bytes):\n%s\n", what,
               detail.c_str(), text.size(), text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string key(data[0] & 1 ? sentrik::host::kOwnerKey : sentrik::host::kPasswordKey);
  const std::string other(data[0] & 1 ? sentrik::host::kPasswordKey : sentrik::host::kOwnerKey);
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = rest.find('\n');
  if (split == std::string::npos) return 0;
  // A value the settings can hold: one line, no NUL, no blanks around it.
  std::string value = trimmed(rest.substr(0, split));
  if (value.find('\0') != std::string::npos) return 0;
  const std::string text = rest.substr(split + 1);

  const Result<SettingsValues> parsed = sentrik::host::parse_settings(text);
  const std::vector<std::string> lines = lines_of(text);
  if (!parsed) {
    const std::string& why = parsed.why();
    const size_t number = why.rfind("line ", 0) == 0 ? std::strtoul(why.c_str() + 5, nullptr, 10) : 0;
    if (number < 1 || number > std::max<size_t>(lines.size(), 1) ||
        why.find(": ") != 5 + std::to_string(number).size())
      report("a refusal that names no line of the text", text, why);
    return 0;
  }

  const std::string updated = sentrik::host::with_setting(text, key, value);
  const Result<SettingsValues> reparsed = sentrik::host::parse_settings(updated);
  if (!reparsed) report("the text with a value set does not parse", updated, reparsed.why());
  const auto& set = key == sentrik::host::kOwnerKey ? reparsed->owner : reparsed->password;
  if (set != value) report("the value set is not the value read", updated, value);
  const auto& kept = key == sentrik::host::kOwnerKey ? reparsed->password : reparsed->owner;
  const auto& before = key == sentrik::host::kOwnerKey ? parsed->password : parsed->owner;
  if (kept != before) report("the other setting changed", updated, other);

  // The lines: the same, but for the one that set the key, which is now the
  // new setting; or the new setting after them all.
  std::vector<std::string> expected = lines;
  const std::string setting = key + " = " + value;
  bool replaced = false;
  for (std::string& line : expected) {
    if (sets(line, key)) {
      line = setting;
      replaced = true;
      break;
    }
  }
  if (!replaced) expected.push_back(setting);
  std::vector<std::string> got = lines_of(updated);
  if (lines.empty() && !got.empty() && got.front().rfind("#", 0) == 0) got.erase(got.begin());
  if (got != expected || updated.back() != '\n') report("lines were lost or changed", text, updated);
  return 0;
}
