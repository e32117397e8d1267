// What the DOS program makes of its settings block: a sealed block is
// usable and checks its own password, and any doubt is a refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dos/program/block_password.h"
#include "dos/pbkdf2.h"
#include "dos/settings_block.h"

namespace sentrik::dos {
namespace {

SettingsBlock sealed_block(const std::string& password) {
  SettingsBlock block{};
  std::memcpy(block.magic, kBlockMagic, sizeof block.magic);
  block.version = kBlockVersion;
  block.password_state = static_cast<uint8_t>(PasswordState::kSet);
  block.owner_length = 3;
  std::memcpy(block.owner, "Ann", 3);
  for (size_t i = 0; i < kSaltSize; ++i) block.salt[i] = static_cast<uint8_t>(i * 7);
  set_iterations(block, 5);
  crypto::pbkdf2_sha256(reinterpret_cast<const uint8_t*>(password.data()), password.size(), block.salt,
                        kSaltSize, 5, block.hash, kHashSize);
  seal(block);
  return block;
}

TEST(SettingsBlock, SealedBlockIsUsableAndMatchesOnlyItsPassword) {
  const SettingsBlock block = sealed_block("s3cret");
  ASSERT_EQ(examine(block), BlockVerdict::kUsable);
  BlockPassword password(block);
  EXPECT_TRUE(password.matches(literal("s3cret")));
  for (Text wrong : {literal("s3cre"), literal("s3crett"), literal("S3cret"), literal("")})
    EXPECT_FALSE(password.matches(wrong)) << std::string(wrong.chars, wrong.length);
}

TEST(SettingsBlock, UnconfiguredBlockHasNoPassword) {
  SettingsBlock block{};
  std::memcpy(block.magic, kBlockMagic, sizeof block.magic);
  block.version = kBlockVersion;
  EXPECT_EQ(examine(block), BlockVerdict::kNoPassword);
}

// One bit flipped anywhere before the check field, or in it, is found.
TEST(SettingsBlock, EveryFlippedBitIsDamage) {
  const SettingsBlock good = sealed_block("s3cret");
  for (size_t byte = 0; byte < sizeof good; ++byte) {
    if (byte == offsetof(SettingsBlock, password_state)) continue;  // below
    for (int bit = 0; bit < 8; ++bit) {
      SettingsBlock bad = good;
      reinterpret_cast<uint8_t*>(&bad)[byte] ^= static_cast<uint8_t>(1 << bit);
      EXPECT_EQ(examine(bad), BlockVerdict::kDamaged) << "byte " << byte << " bit " << bit;
    }
  }
}

// A state other than set is no password, or damage: never usable.
TEST(SettingsBlock, PasswordStateOtherThanSetIsNeverUsable) {
  for (int state = 0; state < 256; ++state) {
    if (state == static_cast<int>(PasswordState::kSet)) continue;
    SettingsBlock block = sealed_block("s3cret");
    block.password_state = static_cast<uint8_t>(state);
    seal(block);
    EXPECT_NE(examine(block), BlockVerdict::kUsable) << state;
  }
}

// Sealed, yet beyond what a copy may hold.
TEST(SettingsBlock, ValuesOutOfBoundsAreDamageEvenWhenSealed) {
  const struct {
    const char* what;
    void (*spoil)(SettingsBlock&);
  } cases[] = {
      {"owner longer than the greeting holds", [](SettingsBlock& b) { b.owner_length = kMaxOwner + 1; }},
      {"no rounds", [](SettingsBlock& b) { set_iterations(b, 0); }},
      {"too many rounds", [](SettingsBlock& b) { set_iterations(b, kMaxIterations + 1); }},
      {"another format", [](SettingsBlock& b) { b.version = kBlockVersion + 1; }},
  };
  for (const auto& c : cases) {
    SettingsBlock block = sealed_block("s3cret");
    c.spoil(block);
    seal(block);
    EXPECT_EQ(examine(block), BlockVerdict::kDamaged) << c.what;
  }
}

}  // namespace
}  // namespace sentrik::dos
