#!/usr/bin/env bash
# The Debian guest of the package test: this host's Debian release made by
# debootstrap from the mirror this host's apt uses, with systemd, logind,
# pam_unix and the kernel, and in apt's cache the packages the built .deb
# depends on (the guest has no network). Made once and kept in a folder of
# the cache for each form of it (this script, the release, the Depends), so
# that later runs on this machine only boot it.
# Usage: debian_guest_root.sh DEB CACHE_DIR
# Prints the folder that holds disk.raw, vmlinuz and initrd.img. Exits 77
# when this machine cannot make one (not root, no debootstrap).
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
deb=$(realpath "$1")
cache=$2

skip() { echo "skipped: $*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making the Debian guest needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (it is in .ci/packages)"
command -v mkfs.ext4 >/dev/null || skip "mkfs.ext4 is not installed"

# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || skip "this host's release has no code name (/etc/os-release)"
targets=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT)' "Created-By: Packages")
mirror=$(awk -v release="$codename" '$2 == release && $3 == "main" { print $1 }' <<<"$targets" | sort -u)
[ -n "$mirror" ] || skip "this host's apt has no mirror of $codename main"
mirror=${mirror%%$'\n'*}
# The guest's user at tty1 and her password, for the account's check.
user=ann
password=Open-Sesame42

depends=$(dpkg-deb -f "$deb" Depends)
key=$( { cat "${BASH_SOURCE[0]}"; echo "$codename $mirror $depends"; } | sha256sum | cut -c1-16)
guest=$cache/debian-$codename-$key
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9  # one maker at a time; a second run waits and finds it made
if [ -f "$guest/disk.raw" ]; then
  echo "$guest"
  exit 0
fi
# Older forms of the guest go: each is a few hundred MB.
rm -rf "$cache"/debian-*

work=$(mktemp -d "$cache/making.XXXXXX")
root=$work/root
unmount() {
  for fs in dev/pts dev proc sys; do
    if mountpoint -q "$root/$fs" 2>/dev/null; then umount -l "$root/$fs"; fi
  done
}
trap 'unmount; rm -rf "$work"' EXIT

debootstrap --variant=minbase \
  --include=systemd,systemd-sysv,dbus,libpam-modules,libpam-systemd,login,passwd,procps,kbd,udev,apt \
  "$codename" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }

mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# Nothing installed in the chroot starts a service.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
in_root() { DEBIAN_FRONTEND=noninteractive LC_ALL=C chroot "$root" "$@"; }
in_root apt-get install -y --no-install-recommends linux-image-amd64 >"$work/kernel.log" 2>&1 ||
  { tail -n 20 "$work/kernel.log" >&2; exit 1; }
# The package's Depends and Recommends, into apt's cache.
cp "$deb" "$root/tmp/sentrik.deb"
in_root apt-get install --download-only -y /tmp/sentrik.deb >"$work/depends.log" 2>&1 ||
  { tail -n 20 "$work/depends.log" >&2; exit 1; }
rm "$root/tmp/sentrik.deb" "$root/usr/sbin/policy-rc.d"
unmount

# Root on the serial line and the user on tty1, each logged in at boot.
echo sentrik-guest >"$root/etc/hostname"
printf '/dev/vda / ext4 rw 0 1\n' >"$root/etc/fstab"
in_root passwd -d root >/dev/null
in_root useradd -m -s /bin/bash "$user"
echo "$user:$password" | in_root chpasswd
for getty in serial-getty@ttyS0 getty@tty1; do
  who=root
  [ "$getty" = getty@tty1 ] && who=$user
  mkdir -p "$root/etc/systemd/system/$getty.service.d"
  printf '[Service]\nExecStart=\nExecStart=-/sbin/agetty --autologin %s --noclear %%I 115200,38400,9600 $TERM\n' \
    "$who" >"$root/etc/systemd/system/$getty.service.d/autologin.conf"
done
# Nothing else holds apt's lock or the CPU while a test runs.
for unit in apt-daily.timer apt-daily-upgrade.timer man-db.timer e2scrub_all.timer fstrim.timer \
            systemd-timesyncd.service; do
  ln -sf /dev/null "$root/etc/systemd/system/$unit"
done
# The serial shell reads one command at a time: no prompt decoration.
printf 'PS1="# "\nexport SYSTEMD_PAGER= SYSTEMD_COLORS=0\nbind "set enable-bracketed-paste off"\n' \
  >>"$root/root/.bashrc"

cp "$root"/boot/vmlinuz-* "$work/vmlinuz"
cp "$root"/boot/initrd.img-* "$work/initrd.img"
truncate -s 3G "$work/disk.raw"
mkfs.ext4 -q -F -L sentrik-guest -d "$root" "$work/disk.raw"
rm -rf "$root"
mkdir "$guest"
mv "$work/vmlinuz" "$work/initrd.img" "$guest/"
mv "$work/disk.raw" "$guest/disk.raw"  # last: its presence says the guest is whole
echo "$guest"
