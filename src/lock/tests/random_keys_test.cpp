/*
 * Puts 3000 pseudo-random key sequences through whole lock runs and expects every invariant to
 * hold.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lock/tests/key_sequence_run.h"

namespace sentrik::testing {
namespace {

TEST(RandomKeys, NoKeySequenceBreaksTheLock) {
  // The fixed seed repeats the same sequences, so a failing run number can be reproduced.
  std::mt19937 random(20261222);
  for (int run = 0; run < 3000; ++run) {
    std::vector<uint8_t> bytes(random() % 400);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    const std::string broken = run_key_sequence(bytes.data(), bytes.size());
    ASSERT_EQ(broken, "") << "run " << run;
  }
}

}  // namespace
}  // namespace sentrik::testing
