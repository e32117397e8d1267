// Reading a new password: on a terminal asked twice with echo off, from a
// pipe the first line of standard input.
#pragma once

#include <string>

#include "host/secret_buffer.h"

namespace sentrik::host {

// Room for any line a user might type; longer lines are cut here and then
// refused as too long.
constexpr size_t kMaxPasswordLine = 1024;

struct PasswordEntry {
  bool ok;
  std::string error;  // when not ok
};

PasswordEntry read_new_password(SecretBuffer& password);

}  // namespace sentrik::host
