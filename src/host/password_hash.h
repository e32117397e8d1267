// The password kept as an Argon2id hash string; the clear password is never
// stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/secret_buffer.h"
#include "lock/password_check.h"

namespace sentrik::host {

// The hash string of `password` (interactive limits), or nothing when the
// memory for hashing could not be had.
std::optional<std::string> hash_password(std::string_view password);

// Whether `text` is an Argon2id hash string that this program can check.
bool is_password_hash(const std::string& text);

class HashedPassword final : public PasswordCheck {
 public:
  explicit HashedPassword(std::string hash);
  bool matches(Text entry_field) override;

 private:
  std::string hash_;
  SecretBuffer field_;  // the entry field with its terminating NUL
};

}  // namespace sentrik::host
