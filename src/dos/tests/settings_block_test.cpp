// What the DOS program makes of its image and the settings block in it: a
// sound block in an intact image is usable and checks its own password, and
// any doubt is a refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/image_check.h"
#include "dos/program/block_password.h"
#include "dos/pbkdf2.h"
#include "dos/settings_block.h"

namespace sentrik::dos {
namespace {

SettingsBlock block_for(const std::string& password) {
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
  return block;
}

// A small image of whole words: code bytes, the block, more bytes, the check.
struct Image {
  static constexpr size_t kBlockAt = 40;
  explicit Image(const SettingsBlock& block) : bytes(kBlockAt + sizeof block + 23 + kImageCheckSize) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    std::memcpy(bytes.data() + kBlockAt, &block, sizeof block);
    seal_image(bytes.data(), bytes.size());
  }
  BlockVerdict verdict() const {
    SettingsBlock block;
    std::memcpy(&block, bytes.data() + kBlockAt, sizeof block);
    return examine(bytes.data(), bytes.size(), block);
  }
  std::vector<uint8_t> bytes;
};

TEST(SettingsBlock, SoundBlockIsUsableAndMatchesOnlyItsPassword) {
  const SettingsBlock block = block_for("s3cret");
  ASSERT_EQ(Image(block).verdict(), BlockVerdict::kUsable);
  BlockPassword password(block);
  EXPECT_TRUE(password.matches(literal("s3cret")));
  for (Text wrong : {literal("s3cre"), literal("s3crett"), literal("S3cret"), literal("")})
    EXPECT_FALSE(password.matches(wrong)) << std::string(wrong.chars, wrong.length);
}

TEST(SettingsBlock, UnconfiguredBlockHasNoPassword) {
  SettingsBlock block{};
  std::memcpy(block.magic, kBlockMagic, sizeof block.magic);
  block.version = kBlockVersion;
  EXPECT_EQ(Image(block).verdict(), BlockVerdict::kNoPassword);
}

// One bit flipped anywhere in the image, the block's password state and the
// check itself included, is damage, never "no password".
TEST(SettingsBlock, EveryFlippedBitOfTheImageIsDamage) {
  const Image good(block_for("s3cret"));
  for (size_t byte = 0; byte < good.bytes.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Image bad = good;
      bad.bytes[byte] ^= static_cast<uint8_t>(1 << bit);
      ASSERT_EQ(bad.verdict(), BlockVerdict::kDamaged) << "byte " << byte << " bit " << bit;
    }
  }
}

// A state other than set is no password, or damage: never usable.
TEST(SettingsBlock, PasswordStateOtherThanSetIsNeverUsable) {
  for (int state = 0; state < 256; ++state) {
    if (state == static_cast<int>(PasswordState::kSet)) continue;
    SettingsBlock block = block_for("s3cret");
    block.password_state = static_cast<uint8_t>(state);
    EXPECT_NE(Image(block).verdict(), BlockVerdict::kUsable) << state;
  }
}

// In an intact image, yet beyond what a copy may hold.
TEST(SettingsBlock, ValuesOutOfBoundsAreDamageInAnIntactImage) {
  const struct {
    const char* what;
    void (*spoil)(SettingsBlock&);
  } cases[] = {
      {"owner longer than the greeting holds", [](SettingsBlock& b) { b.owner_length = kMaxOwner + 1; }},
      {"no rounds", [](SettingsBlock& b) { set_iterations(b, 0); }},
      {"too many rounds", [](SettingsBlock& b) { set_iterations(b, kMaxIterations + 1); }},
      {"another format", [](SettingsBlock& b) { b.version = kBlockVersion + 1; }},
      {"an until-match flag neither on nor off", [](SettingsBlock& b) { b.until_match = 2; }},
  };
  for (const auto& c : cases) {
    SettingsBlock block = block_for("s3cret");
    c.spoil(block);
    EXPECT_EQ(Image(block).verdict(), BlockVerdict::kDamaged) << c.what;
  }
}

}  // namespace
}  // namespace sentrik::dos

namespace sentrik::dos {
namespace {

// The image check refuses every change of one word and of two words, at
// every pair of places in an image of 96 words, each word changed by
// several values; compensating pairs that a plain or rotated sum lets
// through among them.
TEST(ImageCheck, NoChangeOfOneOrTwoWordsPasses) {
  std::vector<uint8_t> image(192);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 29 + 3);
  seal_image(image.data(), image.size());
  ASSERT_TRUE(image_intact(image.data(), image.size()));
  auto change = [&](size_t word, uint16_t by) {
    image[2 * word] ^= static_cast<uint8_t>(by);
    image[2 * word + 1] ^= static_cast<uint8_t>(by >> 8);
  };
  const uint16_t values[] = {0x0001, 0x8000, 0x0101, 0xFFFF, 0x1234};
  size_t passed = 0;
  for (size_t a = 0; a < image.size() / 2; ++a) {
    for (uint16_t va : values) {
      change(a, va);
      passed += image_intact(image.data(), image.size());
      for (size_t b = a + 1; b < image.size() / 2; ++b) {
        for (uint16_t vb : values) {
          change(b, vb);
          passed += image_intact(image.data(), image.size());
          change(b, vb);
        }
      }
      change(a, va);
    }
  }
  EXPECT_EQ(passed, 0u);
  EXPECT_TRUE(image_intact(image.data(), image.size()));
  EXPECT_FALSE(image_intact(image.data(), image.size() - 2)) << "cut by a word";
  EXPECT_FALSE(image_intact(image.data(), image.size() - 1)) << "cut by a byte";
}

}  // namespace
}  // namespace sentrik::dos
