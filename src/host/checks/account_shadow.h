// What the local shadow file says of an account's password, where this
// process may read it (root, or the shadow group) and PAM's stack holds
// pam_unix, which checks against it: a password that is locked ('!' or '*'
// first) or empty can open no lock, since pam_unix answers every entry for
// it as a wrong password, and an empty entry never opens one. The lock then
// never opens: it is refused before the terminal is taken. Where the file
// cannot be read (an ordinary user), passwd -S tells of the user's own
// account; where neither can tell, PAM's trial alone decides, as it does
// for a stack without pam_unix.
#pragma once

#include <string>
#include <string_view>

#include "posix/result.h"

namespace sentrik::host {

constexpr const char* kShadowFile = "/etc/shadow";

// Why no password of `user`, whose shadow entry holds `hash`, can open the
// lock; nothing when one can.
Result<void> shadow_hash_can_open(const std::string& user, std::string_view hash);

// The same for the entry of `user` in `shadow_file`; nothing when the file
// cannot be read or holds no such entry.
Result<void> shadow_can_open(const std::string& user, const char* shadow_file = kShadowFile);

// Where this process may not read the shadow file (an ordinary user), what
// `passwd -S` says of the user's own account, which it may tell: the same
// refusal for a password locked ("L": '!' or '*', as an account that logs
// in with keys only has) or empty ("NP"); nothing when it says the password
// is usable, or cannot say (no such program, an account kept elsewhere).
Result<void> own_status_can_open(const std::string& user);

// Why the account's password, checked by pam_unix, can open no lock: from
// the shadow file where this process may read it, else from passwd -S.
Result<void> account_can_open(const std::string& user);

// Whether pam_unix is loaded in this process: libpam loads every module of
// a service's stack when it starts, so while a handle is open this says
// whether its stack holds pam_unix.
bool pam_unix_loaded();

}  // namespace sentrik::host
