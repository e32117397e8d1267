/*
 * Turns one entry into a yes or no: derive, compare, then erase the hash and the stack the
 * derivation used before the answer is returned.
 */
#include "dos/program/block_password.h"

#include "dos/pbkdf2.h"

namespace sentrik::dos {

bool BlockPassword::matches(Text entry_field) {
  uint8_t hash[kHashSize];
  crypto::pbkdf2_sha256(reinterpret_cast<const uint8_t*>(entry_field.chars), entry_field.length,
                        block_.salt, kSaltSize, iterations_of(block_), hash, kHashSize);
  const bool same = crypto::same_bytes(hash, block_.hash, kHashSize);
  crypto::wipe(hash, sizeof hash);
  crypto::scrub_stack_below();
  return same;
}

}  // namespace sentrik::dos
