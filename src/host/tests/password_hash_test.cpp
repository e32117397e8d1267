/*
 * Hashes passwords with libsodium's help and checks that a hash accepts exactly the bytes it was
 * made from, is told apart from other text, and matches nothing tried when malformed.
 */
#include "host/password_hash.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace sentrik::host {
namespace {

struct PasswordHashTest : testing::Test {
  // Runs before each test; sodium_init returns 1 once already initialised, so only a negative
  // result is a failure.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

Text text(const std::string& s) { return Text{s.data(), s.size()}; }

TEST_F(PasswordHashTest, MatchesOnlyTheExactPassword) {
  const std::optional<std::string> hash = hash_password("Secret 1");
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash->find("Secret"), std::string::npos);
  HashedPassword check(*hash);
  EXPECT_TRUE(check.matches(text("Secret 1")));
  // The explicit length 9 keeps the trailing NUL; built from the literal alone, the string would
  // be the right 8-byte password.
  for (const std::string& wrong : {std::string("secret 1"), std::string("Secret "),
                                   std::string("Secret 1 "), std::string(""),
                                   std::string("Secret 1\0", 9)}) {
    EXPECT_FALSE(check.matches(text(wrong))) << "'" << wrong << "'";
  }
  // The field is not NUL-terminated: only `length` bytes count.
  const std::string longer = "Secret 12";
  EXPECT_TRUE(check.matches(Text{longer.data(), 8}));
}

TEST_F(PasswordHashTest, KnowsAHashStringFromOtherText) {
  const std::string hash = *hash_password("x");
  EXPECT_TRUE(is_password_hash(hash));
  for (const std::string& other : {std::string("x"), std::string(""), std::string("$argon2id$"),
                                   std::string("$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"),
                                   hash.substr(0, hash.size() / 2), std::string("$7$C6..../....SodiumChloride")}) {
    EXPECT_FALSE(is_password_hash(other)) << other;
  }
}

TEST_F(PasswordHashTest, ABrokenHashNeverMatches) {
  // The prefix and parameters are well formed, so the mismatch has to come from the part after
  // them, which is also tried as a password.
  HashedPassword check("$argon2id$v=19$m=65536,t=2,p=1$broken");
  EXPECT_FALSE(check.matches(text("")));
  EXPECT_FALSE(check.matches(text("broken")));
}

}  // namespace
}  // namespace sentrik::host
