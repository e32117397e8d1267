// The settings block inside the DOS program's image: the owner label, a
// salted, iterated hash of the password, and whether the copy locks again
// after the alarm. Only `sentrik --write-dos` writes it, finding it by its
// magic tag; the DOS program only reads it, and any doubt about it is a
// refusal. The image check (image_check.h) covers it with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik::dos {

constexpr uint8_t kBlockMagic[8] = {'S', 'n', 't', 'r', 'k', 'C', 'f', 0x1A};
constexpr uint8_t kBlockVersion = 2;
constexpr size_t kMaxOwner = 55;  // keeps the greeting on one row
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;
// The rounds a new copy is written with: a check then takes about 0.3 s in
// DOSBox at its default speed (docs/performance.md).
constexpr uint32_t kCopyIterations = 80;
// A copy with more rounds than this is taken for damaged, not slow.
constexpr uint32_t kMaxIterations = 1000000;

enum class PasswordState : uint8_t { kNotSet = 0, kSet = 1 };

// Bytes only, so that the layout is the same for the 16-bit program and the
// Linux program; numbers are little-endian.
struct SettingsBlock {
  uint8_t magic[8];
  uint8_t version;
  uint8_t password_state;
  uint8_t until_match;       // 1: a fresh lock after the alarm, never an end
  uint8_t owner_length;
  uint8_t owner[kMaxOwner];  // code page 437
  uint8_t salt[kSaltSize];
  uint8_t iterations[4];
  uint8_t hash[kHashSize];   // PBKDF2-HMAC-SHA-256 of the password
};
static_assert(sizeof(SettingsBlock) == 119, "the block's layout is fixed");

enum class BlockVerdict { kUsable, kNoPassword, kDamaged };

// What the DOS program makes of its image of `size` bytes and the block in
// it: damage anywhere in the image comes first.
BlockVerdict examine(const uint8_t* image, size_t size, const SettingsBlock& block);
// The block's own values, in an image found intact.
BlockVerdict examine(const SettingsBlock& block);

uint32_t iterations_of(const SettingsBlock& block);
void set_iterations(SettingsBlock& block, uint32_t iterations);

}  // namespace sentrik::dos
