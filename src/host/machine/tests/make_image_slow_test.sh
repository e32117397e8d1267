#!/usr/bin/env bash
# make_image.sh on a slow machine: ldconfig and ldd stand-ins, first on PATH,
# write the real tools' output a line at a time with a pause, as a loaded
# machine may. A reader in make_image.sh that stops at its first match would
# close its pipe while they still write; the image must be made all the same.
# Usage: make_image_slow_test.sh MAKE_IMAGE_ARGS... (without OUT_DIR's place
# taken: SENTRIK SWITCH_HOLDER STAND_IN BUS_CONF PASSWORD OWNER)
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d -t sentrik-slow-image.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in ldconfig ldd; do
  real=$(command -v "$tool")
  cat > "$work/bin/$tool" <<STAND_IN
#!/usr/bin/env bash
out=\$("$real" "\$@") && status=0 || status=\$?
while IFS= read -r line; do printf '%s\n' "\$line"; sleep 0.002; done <<<"\$out"
exit \$status
STAND_IN
  chmod +x "$work/bin/$tool"
done
PATH="$work/bin:$PATH" bash "$here/make_image.sh" "$1" "$2" "$3" "$4" "$work/image" "$5" "$6" && status=0 || status=$?
((status != 77)) || exit 77
((status == 0)) || { echo "FAIL: make_image.sh ended with $status under slow ldconfig and ldd" >&2; exit 1; }
[[ -s $work/image/initrd.gz ]] || { echo "FAIL: make_image.sh made no initrd" >&2; exit 1; }
# The libraries loaded on use were found through the slow ldconfig.
gzip -dc "$work/image/initrd.gz" > "$work/initrd.cpio"
listing=$(cd "$work" && busybox cpio -t < initrd.cpio 2>/dev/null)
grep -q 'libsystemd\.so\.0$' <<<"$listing" || { echo "FAIL: the image lacks libsystemd, loaded on use" >&2; exit 1; }
echo "the image was made with ldconfig and ldd writing a line every 2 ms"
