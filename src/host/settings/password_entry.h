// Reading a new password: on a terminal asked twice with echo off, from a
// pipe the first line of standard input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/checks/secret_buffer.h"
#include "posix/result.h"

namespace sentrik::host {

// Room for any line a user might type; longer lines are cut here and then
// refused as too long.
constexpr size_t kMaxPasswordLine = 1024;

// The rules a new password must meet: whether it can be taken, and why not.
// Asked right after the first
// entry, so that a refusal does not wait for the password to be typed twice.
using NewPasswordRules = std::function<Result<void>(std::string_view password)>;

// The first question on a terminal, for the lock password; other passwords
// say whose they are.
constexpr const char* kNewLockPasswordQuestion = "New lock password: ";

// The new password into `password`, or why there is none. Echo stays off
// through Ctrl+Z and fg, and through a stop and continue from outside: on
// continuing, the question is asked again; so too after a Ctrl+Z that does
// not stop it (no job control above it). Every other way out gives the
// terminal back as found.
Result<void> read_new_password(SecretBuffer& password, const NewPasswordRules& acceptable,
                               const char* question = kNewLockPasswordQuestion);

// A yes-or-no question on the terminal, answered with a visible line; only
// "y" or "yes", in either case, is yes.
bool ask_yes_no(const char* question);

}  // namespace sentrik::host
