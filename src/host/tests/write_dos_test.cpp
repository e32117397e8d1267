// The DOS copies that --write-dos makes from the image this program carries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dos/program/block_password.h"
#include "dos/settings_block.h"
#include "host/dos_image.h"

namespace sentrik::host {
namespace {

// Every test that configures a copy passes this salt, except for one call in the test that
// compares two salts. It is fixed, so a run can be repeated exactly.
const uint8_t kSalt[dos::kSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

dos::SettingsBlock block_of(const std::string& image) {
  dos::SettingsBlock block;
  std::memcpy(&block, image.data() + find_settings_block(image), sizeof block);
  return block;
}

TEST(DosImage, CarriedImageIsUnconfigured) {
  const std::string_view image = unconfigured_dos_image();
  ASSERT_GT(image.size(), 1000u);
  ASSERT_NE(find_settings_block(image), std::string_view::npos);
  EXPECT_EQ(dos::examine(block_of(std::string(image))), dos::BlockVerdict::kNoPassword);
}

TEST(DosImage, ConfiguredCopyChecksItsPasswordAndHoldsItNowhere) {
  const std::string password = "QZ%&~^QZ";
  const Result<std::string> copy = configure_dos_image(unconfigured_dos_image(), {"Ann \x81", password, kSalt, 3});
  ASSERT_TRUE(copy) << copy.why();
  const std::string_view original = unconfigured_dos_image();
  ASSERT_EQ((*copy).size(), original.size());
  const size_t at = find_settings_block((*copy));
  // Nothing but the block differs from the image as built.
  EXPECT_EQ((*copy).substr(0, at), original.substr(0, at));
  EXPECT_EQ((*copy).substr(at + sizeof(dos::SettingsBlock)), original.substr(at + sizeof(dos::SettingsBlock)));
  EXPECT_EQ((*copy).find(password), std::string::npos);

  const dos::SettingsBlock block = block_of((*copy));
  ASSERT_EQ(dos::examine(block), dos::BlockVerdict::kUsable);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.owner), block.owner_length), "Ann \x81");
  EXPECT_EQ(dos::iterations_of(block), 3u);
  dos::BlockPassword check(block);
  EXPECT_TRUE(check.matches(Text{password.data(), password.size()}));
  EXPECT_FALSE(check.matches(literal("QZ%&~^Q")));
}

TEST(DosImage, SaltsMakeDifferentHashesOfOnePassword) {
  uint8_t other_salt[dos::kSaltSize] = {};
  // Owner, password and rounds are the same in both copies, so a difference between the hashes can
  // come only from the salt.
  const Result<std::string> a = configure_dos_image(unconfigured_dos_image(), {"", "pw", kSalt, 2});
  const Result<std::string> b = configure_dos_image(unconfigured_dos_image(), {"", "pw", other_salt, 2});
  EXPECT_NE(std::memcmp(block_of(*a).hash, block_of(*b).hash, dos::kHashSize), 0);
}

TEST(DosImage, RefusesWhatItCannotConfigure) {
  EXPECT_FALSE(configure_dos_image("not a program", {"", "pw", kSalt, 2}));
  EXPECT_FALSE(configure_dos_image(unconfigured_dos_image(), {std::string(56, 'a'), "pw", kSalt, 2}));
  EXPECT_FALSE(configure_dos_image(unconfigured_dos_image(), {"", "pw", kSalt, 0}));
  // Two magic tags: which block is the program's cannot be told.
  const std::string twice = std::string(unconfigured_dos_image()) + std::string(unconfigured_dos_image());
  EXPECT_EQ(find_settings_block(twice), std::string::npos);
}

}  // namespace
}  // namespace sentrik::host
