// What one password check costs: the Argon2id hash of an entry at the
// interactive limits the settings use (CPU time per check, and the process's
// peak memory after it, against before the first).
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>

#include <string>

#include "host/password_hash.h"

namespace sentrik::host {
namespace {

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024;
}

void PasswordCheck(benchmark::State& state) {
  if (sodium_init() < 0) {
    state.SkipWithError("libsodium does not start");
    return;
  }
  static const double before = peak_mib();  // at the first call, before any hash
  const Result<std::string> hash = hash_password("right one");
  Result<StoredHash> stored = parse_password_hash(hash ? *hash : "");
  if (!stored) {
    state.SkipWithError("no hash");
    return;
  }
  HashedPassword password(std::move(*stored));
  const Text wrong = literal("wrong one");
  for (auto _ : state) benchmark::DoNotOptimize(password.check(wrong));
  state.counters["peak_mib_before"] = before;
  state.counters["peak_mib_after"] = peak_mib();
}
BENCHMARK(PasswordCheck)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace sentrik::host

BENCHMARK_MAIN();
