// PBKDF2 with HMAC-SHA-256 (RFC 8018), freestanding: the password check of
// the DOS program and the hash that the Linux program stores for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/sha256.h"

namespace sentrik::crypto {

// HMAC-SHA-256 of a message with a key of any length.
void hmac_sha256(const uint8_t* key, size_t key_length, const uint8_t* message,
                 size_t message_length, uint8_t* mac);

// `out_length` bytes derived from the password and salt in `iterations`
// rounds (at least 1). The salt is at most 51 bytes.
void pbkdf2_sha256(const uint8_t* password, size_t password_length, const uint8_t* salt,
                   size_t salt_length, uint32_t iterations, uint8_t* out, size_t out_length);

// Equal bytes, in a time that does not depend on where they differ.
bool same_bytes(const uint8_t* a, const uint8_t* b, size_t length);

// Volatile stores, so that the compiler cannot drop them as dead.
void wipe(void* bytes, size_t length);

// Overwrites the stack below the caller, where the rounds of a derivation
// left what they saw of the password.
void scrub_stack_below();

}  // namespace sentrik::crypto
