/*
 * Turns a UTF-8 label into code page 437 bytes, one code point at a time, and chooses which label
 * to show. A label from the settings file that cannot be converted is an error the user is told
 * about, while a login or account name that cannot be converted just gives an empty label.
 */
#include "host/settings/owner_label.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "terminal/cp437.h"

namespace sentrik::host {

namespace {

// One code point from the front of `s`, or nothing if the bytes are not UTF-8.
std::optional<char32_t> next_code_point(std::string_view& s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  // The caller must pass a non-empty view, as the first byte is read unchecked.
  const uint8_t first = byte(0);
  size_t length;
  char32_t c;
  if (first < 0x80) {
    length = 1;
    c = first;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2;
    c = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    c = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    c = first & 0x07;
  } else {
    return std::nullopt;
  }
  // Comes before the loop, which would otherwise read past the end of a sequence cut short.
  if (s.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: for C3 A9, 0x03 shifted by six is 0xC0, and with 0x29
    // that makes 0xE9.
    c = c << 6 | (byte(i) & 0x3F);
  }
  // The least code point that needs each length, indexed by length. C0 80 decodes to 0, below
  // 0x80, and is refused as an overlong form; surrogates and values above 0x10FFFF are refused as
  // well.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  // The view moves on only after a valid code point.
  s.remove_prefix(length);
  return c;
}

std::string code_point_name(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace

Result<std::string> owner_label(std::string_view utf8) {
  std::string cp437;
  while (!utf8.empty()) {
    const std::optional<char32_t> c = next_code_point(utf8);
    if (!c) return failure("the owner label is not valid UTF-8");
    const std::optional<uint8_t> code = terminal::unicode_to_cp437(*c);
    if (!code) {
      return failure("the owner label holds " + code_point_name(*c) +
                     ", which the PC character set (code page 437) cannot show");
    }
    cp437 += static_cast<char>(*code);
  }
  // Measured after conversion, when each character is one byte, so a two-byte UTF-8 letter counts
  // once.
  if (cp437.size() > kMaxOwnerLabel) {
    return failure("the owner label is " + std::to_string(cp437.size()) +
                   " characters long; the greeting has room for " + std::to_string(kMaxOwnerLabel));
  }
  return cp437;
}

std::string default_owner_label() {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || user->pw_name == nullptr) return "";
  const Result<std::string> label = owner_label(user->pw_name);
  return label ? *label : "";
}

Result<std::string> owner_for(const ConfigPath& config, const SettingsValues& values,
                              const std::optional<std::string>& account_user) {
  // An owner line with an empty value still counts as set and gives an empty label, not the login
  // name.
  if (!values.owner) {
    if (!account_user) return default_owner_label();
    const Result<std::string> label = owner_label(*account_user);
    return label ? *label : std::string();
  }
  Result<std::string> owner = owner_label(*values.owner);
  if (!owner) {
    return failure("the settings file " + config.path + ": " + owner.why() +
                   "; change it with: " + sentrik_command(config, "--set-owner LABEL"));
  }
  return owner;
}

}  // namespace sentrik::host
