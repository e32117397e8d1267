#!/usr/bin/env bash
# Compiles src/console and src/lock for the 16-bit DOS target and checks that
# the objects call nothing outside themselves (memset and memcpy allowed).
set -euo pipefail
src=${1:?source folder}
out=${2:?output folder}
generated=${3:?folder of the generated headers}
mkdir -p "$out"
flags=(-m16 -march=i386 -std=c++17 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
       -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-builtin -Os
       -Wall -Wextra -Werror -I "$src" -I "$generated")
objects=()
for f in "$src"/console/*.cpp "$src"/lock/*.cpp; do
  o="$out/$(basename "$(dirname "$f")")_$(basename "${f%.cpp}").o"
  g++ "${flags[@]}" -c "$f" -o "$o"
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
# No static objects with constructors.
if objdump -h "${objects[@]}" | grep -E '\.(init_array|ctors)' >/dev/null; then
  echo "the core has static constructors"; exit 1
fi
echo "${#objects[@]} core objects build for the 16-bit target; undefined symbols outside the core: none"
