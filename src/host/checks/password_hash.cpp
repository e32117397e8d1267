#include "host/checks/password_hash.h"

#include <sodium.h>
#include <sys/mman.h>

#include <charconv>
#include <stdexcept>

namespace sentrik::host {

namespace {

constexpr std::string_view kPrefix = "$argon2id$v=19$";
constexpr size_t kMinHashBytes = crypto_pwhash_BYTES_MIN;
constexpr size_t kMaxHashBytes = 64;

// Takes "NAME=DIGITS" from the front of `text`, then `separator`.
bool take_number(std::string_view& text, std::string_view name, char separator, uint64_t& value) {
  if (text.substr(0, name.size()) != name || text.size() <= name.size() || text[name.size()] != '=') {
    return false;
  }
  text.remove_prefix(name.size() + 1);
  const size_t end = text.find(separator);
  if (end == 0 || end == std::string_view::npos || text[0] == '0') return false;
  const auto [rest, failed] = std::from_chars(text.data(), text.data() + end, value);
  if (failed != std::errc() || rest != text.data() + end) return false;
  text.remove_prefix(end + 1);
  return true;
}

bool take_base64(std::string_view& text, char separator, std::vector<unsigned char>& bytes,
                 size_t max_bytes) {
  const size_t end = text.find(separator);
  const std::string_view field = text.substr(0, end);
  bytes.resize(max_bytes);
  size_t length = 0;
  const char* stop = nullptr;
  if (field.empty() ||
      sodium_base642bin(bytes.data(), bytes.size(), field.data(), field.size(), nullptr, &length,
                        &stop, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      stop != field.data() + field.size()) {
    return false;
  }
  bytes.resize(length);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return true;
}

// A known answer at the smallest memory (8 KiB) and two passes, so that
// both of Argon2id's ways of choosing blocks and a later pass are computed
// by the code libsodium chose for this processor. Made by the reference
// implementation's own tool: echo -n 'known answer' | argon2 'salt of 16 bytes' -id -t 2 -k 8 -p 1 -l 32
constexpr char kKnownPassword[] = "known answer";
constexpr unsigned char kKnownSalt[crypto_pwhash_SALTBYTES] = {'s', 'a', 'l', 't', ' ', 'o', 'f', ' ',
                                                               '1', '6', ' ', 'b', 'y', 't', 'e', 's'};
constexpr unsigned long long kKnownPasses = 2;
constexpr size_t kKnownMemoryBytes = 8 * 1024;
constexpr unsigned char kKnownHash[32] = {
    0x53, 0xb6, 0x7d, 0x12, 0x9a, 0x22, 0x78, 0x27, 0xa3, 0xc9, 0x2e, 0x0d, 0xce, 0xc5, 0x3f, 0xf9,
    0x24, 0xa5, 0x5a, 0xed, 0x74, 0xa9, 0xff, 0xe9, 0x64, 0x1d, 0xf8, 0xfa, 0x53, 0xdc, 0xdb, 0x68};
static_assert(kKnownMemoryBytes >= crypto_pwhash_MEMLIMIT_MIN);

// The memory of a check, mapped as libsodium maps it and given back: the
// address space has room for it now.
bool memory_for_a_check(uint32_t memory_kib) {
  const size_t bytes = size_t{memory_kib} * 1024;
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  munmap(memory, bytes);
  return true;
}

}  // namespace

Result<std::string> hash_password(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return failure("not enough memory to hash the password");
  }
  return std::string(hash);
}

Result<StoredHash> parse_password_hash(std::string_view text) {
  if (text.substr(0, kPrefix.size()) != kPrefix) {
    return failure("it is not an Argon2id hash string (version 19)");
  }
  text.remove_prefix(kPrefix.size());
  uint64_t memory = 0, passes = 0, lanes = 0;
  StoredHash hash{};
  if (!take_number(text, "m", ',', memory) || !take_number(text, "t", ',', passes) ||
      !take_number(text, "p", '$', lanes) ||
      !take_base64(text, '$', hash.salt, crypto_pwhash_SALTBYTES) ||
      hash.salt.size() != crypto_pwhash_SALTBYTES ||
      !take_base64(text, '\0', hash.hash, kMaxHashBytes) || hash.hash.size() < kMinHashBytes ||
      !text.empty()) {
    return failure("its Argon2id hash string is damaged");
  }
  if (lanes != 1) return failure("its hash uses p=" + std::to_string(lanes) + "; only p=1 is checked");
  if (passes > StoredHash::kMaxPasses) {
    return failure("its hash asks for t=" + std::to_string(passes) + " passes; at most " +
                              std::to_string(StoredHash::kMaxPasses) + " are allowed");
  }
  if (memory < crypto_pwhash_MEMLIMIT_MIN / 1024 || memory > StoredHash::kMaxMemoryKib) {
    return failure("its hash asks for m=" + std::to_string(memory) + " KiB of memory; " +
                              std::to_string(crypto_pwhash_MEMLIMIT_MIN / 1024) + " to " +
                              std::to_string(StoredHash::kMaxMemoryKib) + " are allowed");
  }
  hash.passes = static_cast<uint32_t>(passes);
  hash.memory_kib = static_cast<uint32_t>(memory);
  return hash;
}

HashedPassword::Verdict HashedPassword::check(Text entry_field) const {
  unsigned char computed[kMaxHashBytes];
  // The hash of the entry with the stored salt and cost, compared in
  // constant time: the same as verifying the string, but every failure to
  // compute is told apart from a wrong password.
  if (crypto_pwhash(computed, hash_.hash.size(), entry_field.chars, entry_field.length,
                    hash_.salt.data(), hash_.passes, size_t{hash_.memory_kib} * 1024,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Verdict::kCannotCheck;
  }
  const bool same = sodium_memcmp(computed, hash_.hash.data(), hash_.hash.size()) == 0;
  sodium_memzero(computed, sizeof computed);
  return same ? Verdict::kMatch : Verdict::kNoMatch;
}

bool HashedPassword::matches(Text entry_field) {
  const Verdict verdict = check(entry_field);
  if (verdict == Verdict::kCannotCheck) {
    throw std::runtime_error("its hash could not be computed (too little memory?)");
  }
  return verdict == Verdict::kMatch;
}

HashedPassword::Trial HashedPassword::trial() const {
  unsigned char computed[sizeof kKnownHash];
  if (crypto_pwhash(computed, sizeof computed, kKnownPassword, sizeof kKnownPassword - 1, kKnownSalt,
                    kKnownPasses, kKnownMemoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Trial::kTooLittleMemory;
  }
  if (sodium_memcmp(computed, kKnownHash, sizeof kKnownHash) != 0) return Trial::kComputesWrongly;
  return memory_for_a_check(hash_.memory_kib) ? Trial::kReady : Trial::kTooLittleMemory;
}

}  // namespace sentrik::host
