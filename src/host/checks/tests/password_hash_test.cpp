/*
 * Checks that hashing, parsing and matching agree with one another and with libsodium. A hash
 * string goes through parse_password_hash to become a StoredHash, which moves into a
 * HashedPassword that then judges entries. The refusal cases stop at the parser and pin its limits
 * and the wording of its reasons.
 */
#include "host/checks/password_hash.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace sentrik::host {
namespace {

struct PasswordHashTest : testing::Test {
  // sodium_init returns 1 when the library is already initialised, so calling it before each test
  // is fine; only a negative result is a failure, and it skips the test body.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

Text text(const std::string& s) { return Text{s.data(), s.size()}; }

HashedPassword checker(const std::string& hash) {
  // EXPECT is used below because gtest's ASSERT macros need a function that returns void.
  Result<StoredHash> parsed = parse_password_hash(hash);
  EXPECT_TRUE(parsed) << parsed.why();
  return HashedPassword(std::move(*parsed));
}

TEST_F(PasswordHashTest, MatchesOnlyTheExactPassword) {
  const Result<std::string> hash = hash_password("Secret 1");
  ASSERT_TRUE(hash) << hash.why();
  // Pins the default cost: 65536 KiB of memory, two passes, one lane. The last test searches for
  // "t=2", so it must change along with this default.
  EXPECT_EQ(hash->rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u);
  EXPECT_EQ(hash->find("Secret"), std::string::npos);
  HashedPassword check = checker(*hash);
  EXPECT_TRUE(check.matches(text("Secret 1")));
  // The last entry gives its length, 9, because a plain literal would end at the zero byte; a
  // comparison that stopped there would accept it.
  for (const std::string& wrong : {std::string("secret 1"), std::string("Secret "),
                                   std::string("Secret 1 "), std::string(""),
                                   std::string("Secret 1\0", 9)}) {
    EXPECT_FALSE(check.matches(text(wrong))) << "'" << wrong << "'";
  }
  // The field is not NUL-terminated: only `length` bytes count.
  const std::string longer = "Secret 12";
  EXPECT_TRUE(check.matches(Text{longer.data(), 8}));
  // Wrong entries leave the state at kReady too: a mismatch is a verdict, not a failure of the
  // check.
  EXPECT_EQ(check.trial(), HashedPassword::Trial::kReady);
}

// libsodium's own verifier agrees with the check on a hash of its making.
TEST_F(PasswordHashTest, AgreesWithTheLibrarysVerifier) {
  char made[crypto_pwhash_STRBYTES];
  // The 2 is the length of "pw" and the 1 the number of passes; the lowest memory limit keeps the
  // test quick.
  ASSERT_EQ(crypto_pwhash_str_alg(made, "pw", 2, 1, crypto_pwhash_MEMLIMIT_MIN,
                                  crypto_pwhash_ALG_ARGON2ID13), 0);
  HashedPassword check = checker(made);
  for (const std::string& entry : {std::string("pw"), std::string("pW"), std::string("pw ")}) {
    EXPECT_EQ(check.matches(text(entry)), crypto_pwhash_str_verify(made, entry.data(), entry.size()) == 0)
        << entry;
  }
}

TEST_F(PasswordHashTest, RefusesWhatIsNoHashOrCostsTooMuch) {
  const std::string good = *hash_password("x");
  // Searching from "p=1" skips the earlier dollar signs. With a genuine salt and hash behind them,
  // the cases using this tail can fail only for what stands before it.
  const std::string tail = good.substr(good.find("$", good.find("p=1")));  // "$salt$hash"
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"x", "not an Argon2id hash string"},
      {"", "not an Argon2id hash string"},
      {"$argon2i$v=19$m=65536,t=2,p=1" + tail, "not an Argon2id hash string"},
      {"$argon2id$v=16$m=65536,t=2,p=1" + tail, "not an Argon2id hash string"},
      {"$argon2id$", "not an Argon2id hash string"},
      {good.substr(0, good.size() / 2), "damaged"},
      {good + "$", "damaged"},
      {"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", "damaged"},  // salt too short
      {"$argon2id$v=19$m=65536,t=02,p=1" + tail, "damaged"},
      {"$argon2id$v=19$m=65536,t=-2,p=1" + tail, "damaged"},
      {"$argon2id$v=19$m=65536,t=0,p=1" + tail, "damaged"},
      {"$argon2id$v=19$m=99999999999999999999999,t=2,p=1" + tail, "damaged"},
      {"$argon2id$v=19$m=65536,t=2,p=2" + tail, "only p=1"},
      {"$argon2id$v=19$m=65536,t=4294967295,p=1" + tail, "t=4294967295 passes; at most 10"},
      {"$argon2id$v=19$m=65536,t=11,p=1" + tail, "t=11"},
      {"$argon2id$v=19$m=2147483647,t=2,p=1" + tail, "m=2147483647 KiB"},
      {"$argon2id$v=19$m=1048577,t=2,p=1" + tail, "m=1048577 KiB"},
      {"$argon2id$v=19$m=7,t=2,p=1" + tail, "m=7 KiB"},
  };
  for (const auto& c : cases) {
    const Result<StoredHash> parsed = parse_password_hash(c.text);
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.why().find(c.reason), std::string::npos) << c.text << ": " << parsed.why();
  }
  // Both limits are inclusive: 8 to 1048576 KiB and 1 to 10 passes, while 7, 1048577 and 11 are
  // refused above. These strings are only parsed, so the gigabyte is not spent.
  for (const std::string& within : {"$argon2id$v=19$m=1048576,t=10,p=1" + tail,
                                    "$argon2id$v=19$m=8,t=1,p=1" + tail}) {
    EXPECT_TRUE(parse_password_hash(within)) << within;
  }
}

TEST_F(PasswordHashTest, AnotherSaltOrCostNeverMatches) {
  const std::string hash = *hash_password("x");
  std::string other_cost = hash;
  // Salt and hash stay as made, so three passes derive other bytes than the stored ones, even for
  // the right password.
  other_cost.replace(other_cost.find("t=2"), 3, "t=3");
  EXPECT_FALSE(checker(other_cost).matches(text("x")));
  EXPECT_TRUE(checker(hash).matches(text("x")));
}

}  // namespace
}  // namespace sentrik::host
