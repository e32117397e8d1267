// What one password check costs: the Argon2id hash of an entry at the
// interactive limits the settings use (CPU time per check, and the process's
// peak memory after it, against before the first); and what the trial at
// start costs, which proves that such checks can be made (run first, so
// that its peak memory is its own).
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>

#include <string>

#include "host/checks/password_hash.h"

namespace sentrik::host {
namespace {

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024;
}

const double kPeakBefore = peak_mib();  // before any hash

// A hash of the interactive limits, written by hand so that no hash has been
// computed before the trial's benchmark.
constexpr const char* kStored =
    "$argon2id$v=19$m=65536,t=2,p=1$c2FsdCBvZiAxNiBieXRlcw$U7Z9EpoieCejyS4NzsU/+SSlWu10qf/pZB34+lPc22g";

void TrialAtStart(benchmark::State& state) {
  Result<StoredHash> stored = parse_password_hash(kStored);
  if (sodium_init() < 0 || !stored) {
    state.SkipWithError("libsodium does not start, or no hash");
    return;
  }
  const HashedPassword password(std::move(*stored));
  for (auto _ : state) {
    if (password.trial() != HashedPassword::Trial::kReady) state.SkipWithError("the trial fails");
  }
  state.counters["peak_mib_before"] = kPeakBefore;
  state.counters["peak_mib_after"] = peak_mib();
}
BENCHMARK(TrialAtStart)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void PasswordCheck(benchmark::State& state) {
  Result<StoredHash> stored = parse_password_hash(kStored);
  if (sodium_init() < 0 || !stored) {
    state.SkipWithError("libsodium does not start, or no hash");
    return;
  }
  HashedPassword password(std::move(*stored));
  const Text wrong = literal("wrong one");
  for (auto _ : state) benchmark::DoNotOptimize(password.check(wrong));
  state.counters["peak_mib_before"] = kPeakBefore;
  state.counters["peak_mib_after"] = peak_mib();
}
BENCHMARK(PasswordCheck)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace sentrik::host

BENCHMARK_MAIN();
