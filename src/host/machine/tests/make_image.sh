#!/usr/bin/env bash
# Builds the guest for the machine tests from the build tree: an initramfs
# with busybox, the program with every library it loads, the console's
# terminfo entry, the PC speaker's module, root's settings file, the guest's
# /init, the tests' helper that holds console switching as another locker
# would, and dbus-daemon with the tests' private bus and the stand-in for
# logind, for the follower of logind; beside it the newest Debian kernel of
# /boot. Usage:
#   make_image.sh SENTRIK SWITCH_HOLDER STAND_IN BUS_CONF OUT_DIR PASSWORD OWNER
# Ends with 77 (skipped) and writes OUT_DIR/skipped when the packages it
# needs cannot be installed here; fails when they can but are not.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
program=${1:?sentrik} holder=${2:?switch holder} stand_in=${3:?stand-in for logind} bus_conf=${4:?bus config}
out=${5:?output folder} password=${6:?password} owner=${7:?owner}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"

missing() {
  command -v qemu-system-x86_64 >/dev/null || echo qemu-system-x86
  compgen -G '/boot/vmlinuz-*' >/dev/null || echo linux-image-amd64
  command -v busybox >/dev/null || echo busybox-static
  command -v dbus-daemon >/dev/null || echo dbus-daemon
}
mapfile -t absent < <(missing)
if ((${#absent[@]})); then
  for p in "${absent[@]}"; do
    candidate=$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
    if [[ -z $candidate || $candidate == "(none)" ]]; then
      echo "the machine tests need $p, which cannot be installed here" | tee "$out/skipped" >&2
      exit 77
    fi
  done
  echo "the machine tests need ${absent[*]}: install with bash tools/install_packages.sh" >&2
  exit 1
fi

kernel=$(printf '%s\n' /boot/vmlinuz-* | sort -V | tail -n 1)
version=${kernel#/boot/vmlinuz-}
[[ -r $kernel ]] || { echo "cannot read the kernel $kernel (it is root's)" >&2; exit 1; }
module=$(find "/lib/modules/$version" -name 'pcspkr.ko*' -print -quit)
[[ -n $module ]] || { echo "the kernel $version has no pcspkr module" >&2; exit 1; }

root="$out/root"
mkdir -p "$root"/{bin,etc,proc,sys,dev,tmp,run,lib/modules,lib/terminfo/l}
# The libraries and loader that a binary names, each at its own path.
copy_needed() {
  { ldd "$1" 2>/dev/null || true; } | { grep -o "/[^ ]*" || true; } | while read -r library; do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}
copy_with_libraries() {  # a program, into bin
  cp "$1" "$root/bin/$(basename "$1")"
  copy_needed "$1"
}
copy_library() {  # a library, at its own path
  mkdir -p "$root$(dirname "$1")"
  cp -L "$1" "$root$1"
  copy_needed "$1"
}
copy_with_libraries "$program"
# And those the program loads only when it needs them, as an installed
# package has them beside it: the sonames it names that ldd did not list.
# ldd's and ldconfig's lists are read whole before they are searched: a
# search that stops at its first match would leave them writing to a closed
# pipe, which pipefail counts as a failure on a slow machine.
linked=$(ldd "$program")
cache=$(ldconfig -p)
strings -n 6 "$program" | grep -xE 'lib[a-z0-9_+-]+\.so\.[0-9]+' | sort -u | while read -r soname; do
  grep -q "^[[:space:]]*$soname " <<<"$linked" && continue
  path=$(awk -v name="$soname" '$1 == name && /x86-64/ { print $NF; exit }' <<<"$cache")
  [[ -n $path ]] || { echo "the program loads $soname, which this machine does not have" >&2; exit 1; }
  copy_library "$path"
done
copy_with_libraries "$holder"
copy_with_libraries "$stand_in"
copy_with_libraries "$(command -v dbus-daemon)"
cp "$bus_conf" "$root/etc/private_bus.conf"
copy_with_libraries "$(command -v busybox)"
ln -s busybox "$root/bin/sh"
case $module in
  *.xz) xz -dc "$module" > "$root/lib/modules/pcspkr.ko" ;;
  *.zst) zstd -dcq "$module" > "$root/lib/modules/pcspkr.ko" ;;
  *) cp "$module" "$root/lib/modules/pcspkr.ko" ;;
esac
cp /lib/terminfo/l/linux "$root/lib/terminfo/l/linux"
cp "$here/guest_init.sh" "$root/init"
chmod 755 "$root/init"
printf 'root:x:0:0:root:/tmp:/bin/sh\nann:x:1000:1000:Ann:/tmp:/bin/sh\n' > "$root/etc/passwd"
printf 'root:x:0:\nann:x:1000:\n' > "$root/etc/group"
settings="$root/etc/sentrik.conf"
printf '%s\n' "$password" | "$program" --config "$settings" --set-password >/dev/null
"$program" --config "$settings" --set-owner "$owner" >/dev/null

# Every file root's in the guest, as the settings file must be.
(cd "$root" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 > "$out/initrd.gz"
ln -s "$kernel" "$out/kernel"
rm -rf "$root"
echo "guest image: $out/initrd.gz ($(du -k "$out/initrd.gz" | cut -f1) KiB), kernel $kernel"
