#!/usr/bin/env bash
# Compiles the core's sources (src/console, src/lock) as the DOS program is
# built and checks that the objects call nothing outside themselves (memset
# and memcpy allowed), use no floating point and have no static constructors.
# Usage: freestanding_check.sh OUTPUT COMPILER FLAG... -- SOURCE...
# The compiler, its flags and the sources are those src/dos/CMakeLists.txt
# builds SENTRIK.COM from.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
out=${1:?output folder}
cxx=${2:?compiler}
shift 2
flags=()
while (($# > 0)) && [[ $1 != -- ]]; do
  flags+=("$1")
  shift
done
(($# > 1)) || { echo "usage: $0 OUTPUT COMPILER FLAG... -- SOURCE..." >&2; exit 2; }
shift
mkdir -p "$out"
objects=()
for f in "$@"; do
  o="$out/$(basename "$(dirname "$f")")_$(basename "${f%.cpp}").o"
  # -flto objects hold only the compiler's intermediate code: without it,
  # each object holds its own calls, instructions and sections to read.
  "$cxx" "${flags[@]}" -fno-lto -c "$f" -o "$o"
  objects+=("$o")
done
defined=$(nm --defined-only "${objects[@]}" | awk 'NF==3 {print $3}' | sort -u)
undefined=$(nm --undefined-only "${objects[@]}" | awk 'NF==2 {print $2}' | sort -u)
outside=$(comm -23 <(echo "$undefined") <(echo "$defined") | grep -v -x -E 'memset|memcpy' || true)
if [ -n "$outside" ]; then
  echo "the core calls outside itself:"; echo "$outside" | c++filt; exit 1
fi
# No floating point and no 64-bit division helpers in the core's code.
if objdump -d "${objects[@]}" | grep -E '\s(fld|fst|fadd|fmul|fdiv|fild)' >/dev/null; then
  echo "the core uses floating point"; exit 1
fi
# No static objects with constructors (com.ld discards their tables, so
# they would never run).
if objdump -h "${objects[@]}" | grep -E '\.(init_array|ctors)' >/dev/null; then
  echo "the core has static constructors"; exit 1
fi
echo "${#objects[@]} core objects build for the 16-bit target; undefined symbols outside the core: none"
