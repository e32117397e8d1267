/*
 * Hashes a message by running 64-byte blocks through a state of eight words. The state begins at
 * fixed values, each compression adds to it, and finishing adds the padding and length before the
 * digest is written out. All progress lives in the caller's state, so a copy taken between blocks
 * can be continued separately. Words are loaded and stored byte by byte, which makes the result
 * independent of the machine's byte order.
 */
#include "dos/sha256.h"

namespace sentrik::crypto {

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr Sha256State kInitialState = {{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

void store_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

Sha256State sha256_start() { return kInitialState; }

// The working variables slide along an array instead of being moved: in
// round t, h..a are x[t]..x[t+7], so a round only writes the new a at
// x[t+8] and adds into the new e in place at x[t+4]. Few instructions a
// round, as the 16-bit target spends most of them moving 32-bit values.
void sha256_compress(Sha256State& state, const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    w[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  for (int t = 16; t < 64; ++t) {
    const uint32_t w15 = w[t - 15];
    const uint32_t w2 = w[t - 2];
    w[t] = w[t - 16] + (rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3)) + w[t - 7] +
           (rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10));
  }
  uint32_t x[64 + 8];
  // Loaded in reverse, so that h[0], the variable a, lands in x[7] and h[7] in x[0].
  for (int i = 0; i < 8; ++i) x[7 - i] = state.h[i];
  for (int t = 0; t < 64; ++t) {
    uint32_t* v = x + t;  // v[7] is a, v[0] is h
    const uint32_t e = v[3];
    const uint32_t t1 = v[0] + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & v[2]) ^ (~e & v[1])) +
                        kRoundConstants[t] + w[t];
    const uint32_t a = v[7];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & v[6]) ^ (a & v[5]) ^ (v[6] & v[5]));
    v[4] += t1;
    v[8] = t1 + t2;
  }
  // After 64 rounds the window starts at x[64], so a is read from x[71] and h from x[64].
  for (int i = 0; i < 8; ++i) state.h[i] += x[64 + 7 - i];
}

void sha256_digest(const Sha256State& state, uint8_t* digest) {
  for (int i = 0; i < 8; ++i) store_be32(digest + 4 * i, state.h[i]);
}

// Bytes hashed before this call must have been whole blocks already compressed into the state, and
// total_length counts them as well as the rest.
void sha256_finish(Sha256State& state, const uint8_t* rest, size_t rest_length,
                   uint32_t total_length) {
  for (; rest_length >= kSha256Block; rest += kSha256Block, rest_length -= kSha256Block)
    sha256_compress(state, rest);
  uint8_t block[kSha256Block];
  size_t n = 0;
  for (; n < rest_length; ++n) block[n] = rest[n];
  block[n++] = 0x80;
  // The length needs the last 8 bytes. With 55 bytes left, n is 56 after the 0x80 and the length
  // still fits; with 56 it is 57, so this block is filled with zeros and the length goes into
  // another.
  if (n > kSha256Block - 8) {
    while (n < kSha256Block) block[n++] = 0;
    sha256_compress(state, block);
    n = 0;
  }
  while (n < kSha256Block - 8) block[n++] = 0;
  // The length is stored in bits, as 64 of them: the three bits that the shift by 3 drops from the
  // low word go into the high one. For 3 bytes the words are 0 and 24.
  store_be32(block + 56, total_length >> 29);
  store_be32(block + 60, total_length << 3);
  sha256_compress(state, block);
}

void sha256(const uint8_t* data, size_t length, uint8_t* digest) {
  Sha256State state = sha256_start();
  sha256_finish(state, data, length, static_cast<uint32_t>(length));
  sha256_digest(state, digest);
}

}  // namespace sentrik::crypto
