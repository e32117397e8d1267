#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the tests
# under AddressSanitizer and UBSan (preset asan) and with the C++ library's
# own checks (preset assertions), each fuzz target for FUZZ_SECONDS (30) on
# its corpus, and last the default build's tests, so that ctest's summary of
# the build that is shipped ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_packages.sh
jobs=$(nproc)

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
# The other builds show only what the compiler says.
for preset in asan assertions fuzz; do
  echo "building preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
done

# The DOS program is the same 16-bit build in every preset, and the machine
# lock's guests boot in emulation for a minute each: those runs are the
# default build's.
for preset in asan assertions; do
  echo "testing preset $preset"
  ctest --preset "$preset" -j "$jobs" -E '^(dosbox_|machine)'
done
bash tools/fuzz.sh "${FUZZ_SECONDS:-30}" build-fuzz
ctest --preset default -j "$jobs"
