#!/usr/bin/env bash
# The README's pictures can be taken again: tools/screen_pictures.sh runs to
# its end with PROGRAM (it waits on each screen's text), and each PNG it
# writes to FOLDER is whole and the size of the one in docs/, an 80 x 25
# xterm in the same font.
# Usage: screen_pictures_test.sh PROGRAM FOLDER
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
root=$(realpath "$(dirname "$0")/..")
program=$1
out=$2
rm -rf "$out"
bash "$root/tools/screen_pictures.sh" "$program" "$out"
for name in first_run notice_screen alarm_screen; do
  # pngtopam reads the whole file, checking every chunk's CRC and the image data.
  pngtopam "$out/$name.png" > "$out/$name.pam" || { echo "FAIL: $name.png is not a whole PNG" >&2; exit 1; }
  size=$(pamfile -size "$out/$name.pam")
  pngtopam "$root/docs/$name.png" > "$out/readme.pam"
  readme=$(pamfile -size "$out/readme.pam")
  [[ $size == "$readme" ]] || { echo "FAIL: $name.png is $size, the README's $readme" >&2; exit 1; }
  echo "ok: $name.png, $size"
done
