// libFuzzer: any key sequence keeps the lock's invariants, each run up to
// the moment its outcome is decided.
#include <cstdlib>
#include <cstdio>

#include "lock/tests/key_sequence_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = sentrik::testing::run_key_sequence(data, size, sentrik::testing::RunUntil::kOutcome);
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
