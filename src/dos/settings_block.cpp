/*
 * Judges whether the settings block may be used, the whole image before the block's own fields,
 * and converts the round count to and from its stored bytes.
 */
#include "dos/settings_block.h"

#include "dos/image_check.h"

namespace sentrik::dos {

uint32_t iterations_of(const SettingsBlock& block) {
  const uint8_t* p = block.iterations;
  // Each byte is widened before its shift, as a 16-bit int could not be shifted by 16 or 24.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void set_iterations(SettingsBlock& block, uint32_t iterations) {
  for (int i = 0; i < 4; ++i) block.iterations[i] = static_cast<uint8_t>(iterations >> (8 * i));
}

BlockVerdict examine(const uint8_t* image, size_t size, const SettingsBlock& block) {
  return image_intact(image, size) ? examine(block) : BlockVerdict::kDamaged;
}

BlockVerdict examine(const SettingsBlock& block) {
  if (block.version != kBlockVersion) return BlockVerdict::kDamaged;
  // Decided before the round count is looked at: an unconfigured block holds 0 rounds and would
  // otherwise count as damaged.
  if (block.password_state == static_cast<uint8_t>(PasswordState::kNotSet)) {
    return BlockVerdict::kNoPassword;
  }
  const uint32_t iterations = iterations_of(block);
  if (block.password_state != static_cast<uint8_t>(PasswordState::kSet) || block.until_match > 1 ||
      block.owner_length > kMaxOwner || iterations == 0 || iterations > kMaxIterations) {
    return BlockVerdict::kDamaged;
  }
  return BlockVerdict::kUsable;
}

}  // namespace sentrik::dos
