// The freestanding SHA-256 and PBKDF2 of the DOS program, built for Linux:
// the standard test vectors, and HMAC against libsodium's.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "dos/pbkdf2.h"
#include "dos/sha256.h"

namespace sentrik::crypto {
namespace {

// Two digits a byte, the high half first, so 0x1A gives "1a". Comparing text instead of raw bytes
// lets a failed check print both digests readably.
std::string hex(const uint8_t* bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// The pointer is into the string's own storage, so the string must outlive its use and stay
// unchanged.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One byte more than asked for: libsodium takes no null pointer, not even
// for no bytes.
std::vector<uint8_t> random_bytes(size_t length) {
  std::vector<uint8_t> v(length + 1);
  randombytes_buf(v.data(), v.size());
  return v;
}

// The empty message consists of padding alone. The million letters are exactly 15625 blocks, so
// there the last block holds nothing but padding and length.
TEST(Sha256, StandardVectors) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits in the last block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    uint8_t digest[kSha256Size];
    sha256(bytes(c.message), c.message.size(), digest);
    EXPECT_EQ(hex(digest, sizeof digest), c.digest) << c.message.size() << " bytes";
  }
}

// Up to 200 bytes, the lengths pass three whole blocks and each step where the padding spills into
// another block: 55 to 56, 119 to 120 and 183 to 184.
TEST(Sha256, EveryLengthAroundTheBlockEdgesAgreesWithLibsodium) {
  for (size_t length = 0; length <= 200; ++length) {
    const std::string message(length, static_cast<char>('A' + length % 26));
    uint8_t ours[kSha256Size], theirs[crypto_hash_sha256_BYTES];
    sha256(bytes(message), length, ours);
    crypto_hash_sha256(theirs, bytes(message), length);
    EXPECT_EQ(hex(ours, sizeof ours), hex(theirs, sizeof theirs)) << length << " bytes";
  }
}

// Keys shorter than, as long as and longer than one block; messages around
// the block edges.
TEST(HmacSha256, AgreesWithLibsodium) {
  // sodium_init returns 1 when the library is already initialised and -1 on failure, so anything
  // from 0 up will do.
  ASSERT_GE(sodium_init(), 0);
  for (size_t key_length : {0, 1, 32, 63, 64, 65, 255}) {
    // The inner hash of HMAC starts with one whole block made from the key, so 55 and 56 message
    // bytes still fall on either side of the point where the padding needs another block.
    for (size_t message_length : {0, 1, 55, 56, 64, 100, 300}) {
      const std::vector<uint8_t> key = random_bytes(key_length);
      const std::vector<uint8_t> message = random_bytes(message_length);
      uint8_t ours[kSha256Size], theirs[crypto_auth_hmacsha256_BYTES];
      // The lengths asked for are passed, not the vectors' sizes, which include the spare byte.
      hmac_sha256(key.data(), key_length, message.data(), message_length, ours);
      crypto_auth_hmacsha256_state state;
      crypto_auth_hmacsha256_init(&state, key.data(), key_length);
      crypto_auth_hmacsha256_update(&state, message.data(), message_length);
      crypto_auth_hmacsha256_final(&state, theirs);
      EXPECT_EQ(hex(ours, sizeof ours), hex(theirs, sizeof theirs))
          << "key " << key_length << ", message " << message_length;
    }
  }
}

// One round checks the first HMAC alone, two rounds add the first chained one, and 4096 repeat the
// chain.
TEST(Pbkdf2Sha256, StandardVectors) {
  const struct {
    std::string password, salt;
    uint32_t iterations;
    const char* derived;
  } cases[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      // Two blocks of output, the second cut short.
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
  };
  for (const auto& c : cases) {
    // The expected text sets how much output is requested, at two digits a byte: 80 digits ask for
    // 40 bytes, one full hash and 8 bytes of the next.
    std::vector<uint8_t> derived(std::string(c.derived).size() / 2);
    pbkdf2_sha256(bytes(c.password), c.password.size(), bytes(c.salt), c.salt.size(), c.iterations,
                  derived.data(), derived.size());
    EXPECT_EQ(hex(derived.data(), derived.size()), c.derived) << c.password << " " << c.iterations;
  }
}

// A password longer than the HMAC block is hashed first, as RFC 2104 says.
TEST(Pbkdf2Sha256, LongPasswordIsTheHmacOfItsHash) {
  const std::string password(255, 'p');
  const std::string salt(16, 's');
  uint8_t derived[kSha256Size], expected[kSha256Size];
  pbkdf2_sha256(bytes(password), password.size(), bytes(salt), salt.size(), 1, derived, sizeof derived);
  // The explicit length of 4 is needed because the text starts with zero bytes, where a plain C
  // string would end at once.
  std::string first_block = salt + std::string("\0\0\0\1", 4);
  hmac_sha256(bytes(password), password.size(), bytes(first_block), first_block.size(), expected);
  EXPECT_EQ(hex(derived, sizeof derived), hex(expected, sizeof expected));
}

TEST(SameBytes, AnyDifferenceAnywhere) {
  uint8_t a[32] = {}, b[32] = {};
  EXPECT_TRUE(same_bytes(a, b, sizeof a));
  for (size_t i = 0; i < sizeof a; ++i) {
    // Only the top bit of one byte differs, and it is cleared again below, so each position is
    // tested alone and a comparison that skipped any byte would fail here.
    b[i] = 0x80;
    EXPECT_FALSE(same_bytes(a, b, sizeof a)) << i;
    b[i] = 0;
  }
}

}  // namespace
}  // namespace sentrik::crypto
