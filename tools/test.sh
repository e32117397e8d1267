#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the tests
# under AddressSanitizer and UBSan with the C++ library's own checks (preset
# asan; preset assertions has those checks in an optimized build, for a run
# by hand), each fuzz target for FUZZ_SECONDS (30) on its corpus, and last
# the default build's tests, so that ctest's summary of the build that is
# shipped ends the output.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
bash tools/install_packages.sh
# The emulators package of the DOS tests, at the version its lock file pins.
npm ci --prefix src/dos/tests/emulators --no-audit --no-fund >/dev/null
jobs=$(nproc)

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
# The other builds show only what the compiler says.
for preset in asan fuzz; do
  echo "building preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
done

# The tests labelled build_independent (see SENTRIK_BUILD_INDEPENDENT in
# CMakeLists.txt) are the default build's alone.
echo "testing preset asan"
ctest --preset asan -j "$jobs" -LE '^build_independent$'
bash tools/fuzz.sh "${FUZZ_SECONDS:-30}" build-fuzz
ctest --preset default -j "$jobs"
