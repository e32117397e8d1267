#!/usr/bin/env bash
# sentrik --write-dos as a user runs it, with the password from a pipe:
# what it writes, what it refuses, and what it leaves alone.
# Usage: write_dos.sh SENTRIK
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
SENTRIK=$1
WORK=$(mktemp -d -t sentrik-write-dos.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
write() { printf '%s\n' "$1" | "$SENTRIK" --config "$WORK/none.conf" "${@:2}" 2>"$WORK/err"; }

# A copy, mode 0600, with the owner given and without the password in it.
write 'QZ%&~^QZ' --set-owner 'Ann Smith' --write-dos "$WORK/LOCK.COM" || fail "no copy: $(cat "$WORK/err")"
[ "$(stat -c %a "$WORK/LOCK.COM")" = 600 ] || fail "the copy's mode is $(stat -c %a "$WORK/LOCK.COM")"
grep -q -F 'Ann Smith' "$WORK/LOCK.COM" || fail "the owner is not in the copy"
! grep -q -F 'QZ%&~^QZ' "$WORK/LOCK.COM" || fail "the password is in the clear"
first=$(sha256sum < "$WORK/LOCK.COM")

# The owner of the settings file, when --set-owner is not given.
"$SENTRIK" --config "$WORK/s.conf" --set-owner 'Bea Jones' 2>/dev/null
printf 'pw\n' | "$SENTRIK" --config "$WORK/s.conf" --write-dos "$WORK/BEA.COM" 2>/dev/null
grep -q -F 'Bea Jones' "$WORK/BEA.COM" || fail "the settings file's owner is not in the copy"

# A copy is replaced whole by a new one; a new salt changes it.
write 'QZ%&~^QZ' --set-owner 'Ann Smith' --write-dos "$WORK/LOCK.COM" || fail "no second copy"
[ "$(sha256sum < "$WORK/LOCK.COM")" != "$first" ] || fail "two copies of one password are the same"

# Refusals: status 2, nothing written, a file that is no copy left alone.
echo 'my notes' > "$WORK/NOTES.TXT"
status=0; write 'pw' --write-dos "$WORK/NOTES.TXT" || status=$?
[ $status = 2 ] && [ "$(cat "$WORK/NOTES.TXT")" = 'my notes' ] || fail "a file that is no copy was not left alone"
grep -q 'is not a Sentrik DOS program' "$WORK/err" || fail "no reason given: $(cat "$WORK/err")"
# What is no regular file is refused at once, unread (a FIFO would wait for
# a writer), and so is a file far larger than any copy.
mkfifo "$WORK/FIFO.COM"
status=0; timeout 10 bash -c 'printf "pw\n" | "$1" --config "$2" --write-dos "$3" 2>"$4"' _ \
  "$SENTRIK" "$WORK/none.conf" "$WORK/FIFO.COM" "$WORK/err" || status=$?
[ $status = 2 ] && [ -p "$WORK/FIFO.COM" ] || fail "a FIFO was not refused at once (status $status)"
grep -q 'FIFO.COM is a FIFO (named pipe), not a regular file; it was left alone' "$WORK/err" ||
  fail "no reason given: $(cat "$WORK/err")"
head -c 100000 /dev/zero > "$WORK/BIG.COM"
status=0; write 'pw' --write-dos "$WORK/BIG.COM" || status=$?
[ $status = 2 ] && [ "$(stat -c %s "$WORK/BIG.COM")" = 100000 ] || fail "a large file was not left alone"
grep -q 'BIG.COM is too large (100000 bytes; at most 65536); it was left alone' "$WORK/err" ||
  fail "no reason given: $(cat "$WORK/err")"
for refused in '' '"quoted' 'tab	in'; do
  status=0; write "$refused" --write-dos "$WORK/NEW.COM" || status=$?
  [ $status = 2 ] && [ ! -e "$WORK/NEW.COM" ] || fail "the password '$refused' was not refused"
done
status=0; write 'pw' --set-owner "$(printf 'x%.0s' {1..56})" --write-dos "$WORK/NEW.COM" || status=$?
[ $status = 2 ] && [ ! -e "$WORK/NEW.COM" ] || fail "a 56-character owner was not refused"
[ -z "$(ls "$WORK" | grep -F '.COM.')" ] || fail "a temporary file was left behind"
echo "write_dos: all passed"
