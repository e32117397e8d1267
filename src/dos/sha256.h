// SHA-256 (FIPS 180-4), small and freestanding: the DOS program checks the
// password with it, and the Linux program makes the same hash for the block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sentrik::crypto {

constexpr size_t kSha256Size = 32;
constexpr size_t kSha256Block = 64;

struct Sha256State {
  uint32_t h[8];
};

// The state before any block.
Sha256State sha256_start();
// One 64-byte block into the state.
void sha256_compress(Sha256State& state, const uint8_t* block);
// The big-endian digest of a state.
void sha256_digest(const Sha256State& state, uint8_t* digest);

// The hash of a whole message.
void sha256(const uint8_t* data, size_t length, uint8_t* digest);

// The rest of a message of `total_length` bytes (under 512 MiB): its whole
// blocks, then the last, partial one with the padding and length.
void sha256_finish(Sha256State& state, const uint8_t* rest, size_t rest_length,
                   uint32_t total_length);

}  // namespace sentrik::crypto
