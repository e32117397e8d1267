/*
 * Derives a password hash by chaining HMACs, and compares and erases such results. The key is
 * absorbed once into two saved SHA-256 states, and each HMAC works on copies of them, so the chain
 * never reads the key again. Working buffers that held the key or a digest made with it are wiped
 * before their function returns.
 */
#include "dos/pbkdf2.h"

namespace sentrik::crypto {

namespace {

constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5c;

// The states after the key's inner and outer padded blocks: every HMAC of
// the derivation starts from them, so the key is hashed once.
struct HmacKey {
  Sha256State inner;
  Sha256State outer;
};

HmacKey hmac_key(const uint8_t* key, size_t key_length) {
  uint8_t block[kSha256Block] = {};
  if (key_length > kSha256Block) {
    // A key longer than a block is replaced by its digest; either way the zeros left after it are
    // the padding.
    sha256(key, key_length, block);
  } else {
    for (size_t i = 0; i < key_length; ++i) block[i] = key[i];
  }
  HmacKey k{sha256_start(), sha256_start()};
  for (uint8_t& b : block) b ^= kInnerPad;
  sha256_compress(k.inner, block);
  // Swaps the inner pad for the outer in one pass: 36h ^ 5Ch = 6Ah, and 36h ^ 6Ah = 5Ch.
  for (uint8_t& b : block) b ^= kInnerPad ^ kOuterPad;
  sha256_compress(k.outer, block);
  wipe(block, sizeof block);
  return k;
}

// HMAC of a message under a key already hashed.
void hmac(const HmacKey& key, const uint8_t* message, size_t length, uint8_t* mac) {
  Sha256State state = key.inner;
  sha256_finish(state, message, length, static_cast<uint32_t>(kSha256Block + length));
  uint8_t inner[kSha256Size];
  sha256_digest(state, inner);
  state = key.outer;
  sha256_finish(state, inner, kSha256Size, kSha256Block + kSha256Size);
  sha256_digest(state, mac);
  wipe(inner, sizeof inner);
  wipe(&state, sizeof state);
}

}  // namespace

void hmac_sha256(const uint8_t* key, size_t key_length, const uint8_t* message,
                 size_t message_length, uint8_t* mac) {
  HmacKey k = hmac_key(key, key_length);
  hmac(k, message, message_length, mac);
  wipe(&k, sizeof k);
}

void pbkdf2_sha256(const uint8_t* password, size_t password_length, const uint8_t* salt,
                   size_t salt_length, uint32_t iterations, uint8_t* out, size_t out_length) {
  HmacKey key = hmac_key(password, password_length);
  // 64 - 9 = 55 bytes, of which the block number takes 4, so the caller must keep the salt within
  // 51.
  uint8_t first[kSha256Block - 9];  // salt and block number, one block with padding
  for (size_t i = 0; i < salt_length; ++i) first[i] = salt[i];
  uint8_t u[kSha256Size];
  uint8_t t[kSha256Size];
  for (uint32_t number = 1; out_length > 0; ++number) {
    first[salt_length] = static_cast<uint8_t>(number >> 24);
    first[salt_length + 1] = static_cast<uint8_t>(number >> 16);
    first[salt_length + 2] = static_cast<uint8_t>(number >> 8);
    first[salt_length + 3] = static_cast<uint8_t>(number);
    hmac(key, first, salt_length + 4, u);
    for (size_t i = 0; i < kSha256Size; ++i) t[i] = u[i];
    for (uint32_t round = 1; round < iterations; ++round) {
      // Message and result can share u, as hmac writes the result only after the message has been
      // absorbed.
      hmac(key, u, kSha256Size, u);
      for (size_t i = 0; i < kSha256Size; ++i) t[i] ^= u[i];
    }
    // The last block may be cut short: 40 bytes take 32 from block 1 and 8 from block 2.
    const size_t take = out_length < kSha256Size ? out_length : kSha256Size;
    for (size_t i = 0; i < take; ++i) out[i] = t[i];
    out += take;
    out_length -= take;
  }
  wipe(u, sizeof u);
  wipe(t, sizeof t);
  wipe(&key, sizeof key);
}

bool same_bytes(const uint8_t* a, const uint8_t* b, size_t length) {
  uint8_t difference = 0;
  for (size_t i = 0; i < length; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

// Kept out of line so that the array gets a frame of its own below the caller's, over what
// finished calls left.
__attribute__((noinline)) void scrub_stack_below() {
  volatile uint8_t area[1024];
  for (size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

void wipe(void* bytes, size_t length) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) p[i] = 0;
}

}  // namespace sentrik::crypto
