// The DOS copies that --write-dos makes from the image this program carries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dos/image_check.h"
#include "dos/program/block_password.h"
#include "dos/settings_block.h"
#include "host/program/dos_image.h"

namespace sentrik::host {
namespace {

// Fixed, so that each run of the tests makes the same copies.
const uint8_t kSalt[dos::kSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Copies the bytes out, since the block may lie at any offset in the image and a cast pointer
// could be misaligned. The caller must pass an offset with a whole block behind it; npos would
// read outside the image.
dos::SettingsBlock block_of(std::string_view image, size_t at) {
  dos::SettingsBlock block;
  std::memcpy(&block, image.data() + at, sizeof block);
  return block;
}

// Only for images known to hold exactly one block, because the search result is used unchecked.
dos::SettingsBlock block_of(std::string_view image) { return block_of(image, find_settings_block(image)); }

// What the DOS program makes of the image, its block being at `at`.
dos::BlockVerdict verdict_of(std::string_view image, size_t at) {
  // The whole image goes in with the block, as damage outside the block has to show in the verdict
  // too.
  return dos::examine(reinterpret_cast<const uint8_t*>(image.data()), image.size(), block_of(image, at));
}

TEST(DosImage, CarriedImageIsUnconfigured) {
  const std::string_view image = unconfigured_dos_image();
  // Keeps an empty or cut-off image from getting as far as the search.
  ASSERT_GT(image.size(), 1000u);
  const size_t at = find_settings_block(image);
  ASSERT_NE(at, std::string_view::npos);
  // This also shows that the image's own check holds as built: a damaged image would give kDamaged
  // even with no password set.
  EXPECT_EQ(verdict_of(image, at), dos::BlockVerdict::kNoPassword);
}

TEST(DosImage, ConfiguredCopyChecksItsPasswordAndHoldsItNowhere) {
  // The copy is searched for these bytes below, so the password must be one that the image does
  // not contain by itself.
  const std::string password = "QZ%&~^QZ";
  // The owner ends in a byte beyond ASCII, which must reach the block unchanged.
  const Result<std::string> copy = configure_dos_image(unconfigured_dos_image(), {"Ann \x81", password, kSalt, 3});
  ASSERT_TRUE(copy) << copy.why();
  const std::string_view original = unconfigured_dos_image();
  // Equal sizes come first: the offsets found in the copy are then used on the original as well.
  ASSERT_EQ((*copy).size(), original.size());
  const size_t at = find_settings_block((*copy));
  // Nothing but the block and the image check differs from the image as built.
  const size_t after = at + sizeof(dos::SettingsBlock);
  // The check takes up the last kImageCheckSize bytes. The two comparisons below therefore cover
  // everything before the block, and everything between its end and the check.
  const size_t sealed = original.size() - dos::kImageCheckSize;
  EXPECT_EQ((*copy).substr(0, at), original.substr(0, at));
  EXPECT_EQ((*copy).substr(after, sealed - after), original.substr(after, sealed - after));
  EXPECT_EQ((*copy).find(password), std::string::npos);

  const dos::SettingsBlock block = block_of((*copy));
  ASSERT_EQ(verdict_of(*copy, at), dos::BlockVerdict::kUsable);
  // The settings above leave until_match out, so this is its default.
  EXPECT_EQ(block.until_match, 0);
  // The owner is read by its stored length, 5 here: three letters, a blank and the byte 0x81.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.owner), block.owner_length), "Ann \x81");
  EXPECT_EQ(dos::iterations_of(block), 3u);
  dos::BlockPassword check(block);
  EXPECT_TRUE(check.matches(Text{password.data(), password.size()}));
  // The first seven of the password's eight characters: a beginning that fits must not be enough.
  // It is asked of the same object after a match, so the earlier success must not carry over.
  EXPECT_FALSE(check.matches(literal("QZ%&~^Q")));
}

TEST(DosImage, UntilMatchIsSetInTheBlock) {
  // until_match is set by name after the four values that every copy needs.
  DosCopySettings settings{"", "pw", kSalt, 2};
  settings.until_match = true;
  const Result<std::string> copy = configure_dos_image(unconfigured_dos_image(), settings);
  ASSERT_TRUE(copy) << copy.why();
  EXPECT_EQ(block_of(*copy).until_match, 1);
  // Still usable with the flag set, so the image check was made after the flag went in.
  EXPECT_EQ(verdict_of(*copy, find_settings_block(*copy)), dos::BlockVerdict::kUsable);
}

// One bit flipped in the code, the texts or any field of the block makes
// the copy damaged, whatever the field would have said.
TEST(DosImage, ACopyDamagedAnywhereIsDamaged) {
  const Result<std::string> copy = configure_dos_image(unconfigured_dos_image(), {"Ann", "pw", kSalt, 2});
  ASSERT_TRUE(copy) << copy.why();
  const std::string& good = *copy;
  const size_t at = find_settings_block(good);
  // Gives the first place of the text, or npos if the image lacks it. The ASSERT_LT in the loop
  // catches npos, so a text reworded in the DOS program fails there by name and nothing is written
  // out of range.
  const auto text = [&](const std::string& t) { return good.find(t); };
  const struct {
    const char* what;
    size_t where;
  } places[] = {
      {"the first instruction", 0},
      {"the start-up's refusal", text("Requires DOS")},
      {"the notice screen", text("please take no offence")},
      {"the alarm's lines", text("INTRUDER!")},
      {"the hash's round constants", text("\x98\x2f\x8a\x42")},
      {"the block's magic tag", at + offsetof(dos::SettingsBlock, magic)},
      {"the block's version", at + offsetof(dos::SettingsBlock, version)},
      {"the password state", at + offsetof(dos::SettingsBlock, password_state)},
      {"the until-match flag", at + offsetof(dos::SettingsBlock, until_match)},
      {"the owner's length", at + offsetof(dos::SettingsBlock, owner_length)},
      {"the owner", at + offsetof(dos::SettingsBlock, owner)},
      {"the salt", at + offsetof(dos::SettingsBlock, salt)},
      {"the rounds", at + offsetof(dos::SettingsBlock, iterations)},
      {"the password's hash", at + offsetof(dos::SettingsBlock, hash)},
      {"the last byte before the check", good.size() - dos::kImageCheckSize - 1},
      {"the image check", good.size() - 1},
  };
  // Each round starts from the good copy, so exactly one bit is wrong at a time.
  for (const auto& p : places) {
    ASSERT_LT(p.where, good.size()) << p.what;
    std::string bad = good;
    // The flipped value may be a valid one: the until-match flag goes from 0 to 1, which another
    // copy could rightly hold. Only the image check can tell that it was changed.
    bad[p.where] = static_cast<char>(bad[p.where] ^ 0x01);
    // Uses the offset found in the good copy, so the case with a broken magic tag does not depend
    // on finding the block again.
    EXPECT_EQ(verdict_of(bad, at), dos::BlockVerdict::kDamaged) << p.what;
  }
  // Here the field is set outright and not flipped: kDamaged must win over kNoPassword, or a
  // damaged copy would pass for one never configured.
  std::string state_cleared = good;
  state_cleared[at + offsetof(dos::SettingsBlock, password_state)] = 0;  // "no password", were it not damage
  EXPECT_EQ(verdict_of(state_cleared, at), dos::BlockVerdict::kDamaged);
}

TEST(DosImage, SaltsMakeDifferentHashesOfOnePassword) {
  uint8_t other_salt[dos::kSaltSize] = {};
  const Result<std::string> a = configure_dos_image(unconfigured_dos_image(), {"", "pw", kSalt, 2});
  // Password and rounds are the same as for the first copy, so a difference in the hashes can come
  // only from the salt.
  const Result<std::string> b = configure_dos_image(unconfigured_dos_image(), {"", "pw", other_salt, 2});
  EXPECT_NE(std::memcmp(block_of(*a).hash, block_of(*b).hash, dos::kHashSize), 0);
}

TEST(DosImage, RefusesWhatItCannotConfigure) {
  // Each of these calls has one thing wrong and the rest as in the copies that succeed: no block
  // to fill, an owner of 56 bytes, and no rounds at all.
  EXPECT_FALSE(configure_dos_image("not a program", {"", "pw", kSalt, 2}));
  EXPECT_FALSE(configure_dos_image(unconfigured_dos_image(), {std::string(56, 'a'), "pw", kSalt, 2}));
  EXPECT_FALSE(configure_dos_image(unconfigured_dos_image(), {"", "pw", kSalt, 0}));
  // A damaged image is not sealed again as if sound.
  std::string damaged(unconfigured_dos_image());
  damaged[0] = static_cast<char>(damaged[0] ^ 0x01);
  // A new check made over the changed byte would hide the damage from the DOS program, so the
  // image has to be verified before it is configured.
  EXPECT_FALSE(configure_dos_image(damaged, {"", "pw", kSalt, 2}));
  // Two magic tags: which block is the program's cannot be told.
  const std::string twice = std::string(unconfigured_dos_image()) + std::string(unconfigured_dos_image());
  // Neither the first nor the last tag is taken: the answer is npos, the same as for none.
  EXPECT_EQ(find_settings_block(twice), std::string::npos);
}

}  // namespace
}  // namespace sentrik::host
