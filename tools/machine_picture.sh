#!/usr/bin/env bash
# Takes the README's picture of a machine locked by sentrik --machine: the
# machine test that locks a guest under QEMU saves the guest's screen (QMP
# screendump, 720 x 400), which becomes docs/machine_lock.png. Needs a build
# with the tests, and pnmtopng (Debian's netpbm).
# Usage: tools/machine_picture.sh [BUILD]   (default build)
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
build=${1:-build}
picture="$build/src/host/machine/tests/locked_console.ppm"
rm -f "$picture"
ctest --test-dir "$build" -R 'machine_image|HoldsTheMachineUntilTheRightPassword' --output-on-failure >/dev/null
pnmtopng -compression 9 "$picture" > docs/machine_lock.png
echo "docs/machine_lock.png: from $picture"
