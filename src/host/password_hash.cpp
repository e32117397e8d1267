#include "host/password_hash.h"

#include <sodium.h>

#include <cstring>

#include "console/entry_line.h"

namespace sentrik::host {

namespace {

constexpr std::string_view kArgon2idPrefix = "$argon2id$";

}  // namespace

std::optional<std::string> hash_password(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool is_password_hash(const std::string& text) {
  if (text.compare(0, kArgon2idPrefix.size(), kArgon2idPrefix) != 0) return false;
  if (text.size() >= crypto_pwhash_STRBYTES) return false;
  // -1 means the string is not one of this algorithm's hash strings.
  return crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

HashedPassword::HashedPassword(std::string hash)
    : hash_(std::move(hash)), field_(EntryLine::kMaxEntry + 1) {}

bool HashedPassword::matches(Text entry_field) {
  if (entry_field.length > EntryLine::kMaxEntry) return false;
  std::memcpy(field_.data(), entry_field.chars, entry_field.length);
  field_.data()[entry_field.length] = '\0';
  // Any failure, out of memory included, is "no match": only success unlocks.
  const bool match =
      crypto_pwhash_str_verify(hash_.c_str(), field_.data(), entry_field.length) == 0;
  field_.wipe();
  return match;
}

}  // namespace sentrik::host
