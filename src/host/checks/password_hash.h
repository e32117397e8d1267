// The password kept as an Argon2id hash string,
// "$argon2id$v=19$m=KIB,t=PASSES,p=1$SALT$HASH"; the clear password is never
// stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lock/password_check.h"
#include "posix/result.h"

namespace sentrik::host {

// The hash string of `password` (interactive limits), or why it could not
// be made (the memory for hashing could not be had).
Result<std::string> hash_password(std::string_view password);

// A stored hash taken apart. Its cost is bounded, so that a hand-edited
// file cannot make each check take for ever or more memory than a PC has.
struct StoredHash {
  static constexpr uint32_t kMaxPasses = 10;
  static constexpr uint32_t kMaxMemoryKib = 1024 * 1024;  // 1 GiB

  uint32_t passes;
  uint32_t memory_kib;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

// The hash, or why `text` is no hash this program checks.
Result<StoredHash> parse_password_hash(std::string_view text);

class HashedPassword final : public PasswordCheck {
 public:
  enum class Verdict { kMatch, kNoMatch, kCannotCheck };
  // What the trial at start finds.
  enum class Trial { kReady, kTooLittleMemory, kComputesWrongly };

  explicit HashedPassword(StoredHash hash) : hash_(std::move(hash)) {}

  Verdict check(Text entry_field) const;
  // Only an explicit match unlocks. A check that cannot be computed throws:
  // it is no wrong password, to be counted towards the alarm, but a fault.
  bool matches(Text entry_field) override;
  // Whether checks of this hash can be made here, proved in well under a
  // millisecond instead of one check's cost: libsodium gives the known
  // answer of an Argon2id hash at the smallest memory, and the hash's own
  // memory can be mapped (then given back at once). The cost's bounds were
  // proved as the hash was read.
  Trial trial() const;
  // What one check maps: the hash's memory.
  size_t memory_bytes() const { return size_t{hash_.memory_kib} * 1024; }

 private:
  StoredHash hash_;
};

}  // namespace sentrik::host
