// The settings file's text: "key = value" lines, comments starting with '#'.
// Parsing and rewriting only; reading and writing the file are elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "posix/result.h"

namespace sentrik::host {

constexpr std::string_view kOwnerKey = "owner";
constexpr std::string_view kPasswordKey = "password";
constexpr std::string_view kCheckKey = "check";
// The values of "check": which password opens the lock.
constexpr std::string_view kCheckOwnPassword = "password";  // the hash in "password"
constexpr std::string_view kCheckAccount = "account";       // the account's, through PAM

struct SettingsValues {
  std::optional<std::string> owner;     // as written: UTF-8
  std::optional<std::string> password;  // as written: a hash string
  std::optional<std::string> check;     // kCheckOwnPassword or kCheckAccount
};

// The values, or why not, beginning with the line: "line 2: ...".
Result<SettingsValues> parse_settings(std::string_view text);

// `text` with `key` set to `value`: its line replaced in place, comments and
// other lines kept, or a line added at the end.
std::string with_setting(std::string_view text, std::string_view key, std::string_view value);

// `text` without `key`'s line, the others kept as they are.
std::string without_setting(std::string_view text, std::string_view key);

}  // namespace sentrik::host
