#!/usr/bin/env bash
# cmake --install puts the program and its man page in place, and CPack makes
# a Debian package that holds both. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d -t sentrik-install.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/usr" >/dev/null
test -x "$work/usr/bin/sentrik" || { echo "FAIL: no bin/sentrik"; exit 1; }
test -s "$work/usr/share/man/man1/sentrik.1" || { echo "FAIL: no man page"; exit 1; }
"$work/usr/bin/sentrik" --version | grep -qx 'sentrik [0-9.]*' || { echo "FAIL: --version"; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/sentrik ./usr/share/man/man1/sentrik.1; do
  grep -q " $file\$" <<<"$contents" || { echo "FAIL: $file is not in $(basename "$deb")"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libsodium || { echo "FAIL: the package does not depend on libsodium"; exit 1; }
echo "ok: $(basename "$deb")"
