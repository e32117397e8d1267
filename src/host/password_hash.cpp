/*
 * Makes Argon2id hash strings, takes them apart and checks entries against them.
 * parse_password_hash cuts the string from the front, each helper removing the field it has read,
 * and yields a StoredHash of salt, hash and cost. HashedPassword hashes an entry with that same
 * salt and cost and compares the results; matches and trial both go through check.
 */
#include "host/password_hash.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

#include "host/password_rules.h"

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
  // The position is tested before text[0] is read, since an empty text has no first character. A
  // leading zero is refused, and so is 0 itself, so a number taken here is at least 1.
  if (end == 0 || end == std::string_view::npos || text[0] == '0') return false;
  // With "m=65536,t=2," and the separator ',' the value is 65536 and "t=2," is left. A number too
  // large for 64 bits fails here, and "12x" fails because rest stops short of the separator.
  const auto [rest, failed] = std::from_chars(text.data(), text.data() + end, value);
  if (failed != std::errc() || rest != text.data() + end) return false;
  text.remove_prefix(end + 1);
  return true;
}

bool take_base64(std::string_view& text, char separator, std::vector<unsigned char>& bytes,
                 size_t max_bytes) {
  // The last field is asked for with a NUL as separator: when none is found, the field is the
  // whole rest and text ends up empty.
  const size_t end = text.find(separator);
  const std::string_view field = text.substr(0, end);
  // Sized first to the most that is allowed, so that a longer field fails to decode; cut to the
  // true length below.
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

}  // namespace

Result<std::string> hash_password(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  // libsodium draws a fresh salt for each call and writes it into the string with the cost, so
  // hashing one password twice gives different strings.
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
  // crypto_pwhash takes no lane count and computes with one lane, so a hash made with more could
  // not be matched.
  if (lanes != 1) return failure("its hash uses p=" + std::to_string(lanes) + "; only p=1 is checked");
  // Compared as 64 bits, before the narrowing below: 4294967297 cut to 32 bits would be 1. A count
  // of 0 has already failed in take_number.
  if (passes > StoredHash::kMaxPasses) {
    return failure("its hash asks for t=" + std::to_string(passes) + " passes; at most " +
                              std::to_string(StoredHash::kMaxPasses) + " are allowed");
  }
  // The string counts in KiB and libsodium's minimum is in bytes: 8192 / 1024 gives 8.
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
  // Room for the longest hash that parse_password_hash lets through; only the first
  // hash_.hash.size() bytes are filled and compared.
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
    // Thrown rather than returned as false, which would pass for a wrong password.
    throw std::runtime_error("its hash could not be computed (too little memory?)");
  }
  return verdict == Verdict::kMatch;
}

// Does the full work of a real check, with the same salt, memory and passes, on a fixed entry, so
// a kCannotCheck shows up without anyone typing.
HashedPassword::Verdict HashedPassword::trial() const {
  return check(literal(kUntypableEntry));
}

}  // namespace sentrik::host
