#!/usr/bin/env bash
# Installs the Debian packages that are missing from the lists named
# (.ci/build-packages for building and running the program, .ci/packages for
# the tests beside it); both when none is named.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
lists=("$@")
((${#lists[@]})) || lists=(.ci/build-packages .ci/packages)
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | sed '/^\s*$/d')
# A name that an installed package provides counts as installed (npm, which
# another build of nodejs may carry).
provided=" $(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' | sed -n 's/^ii *|//p' | tr ',' '\n' |
             sed 's/(.*)//; s/ //g' | tr '\n' ' ') "
missing=()
for p in "${wanted[@]}"; do
  [[ $provided == *" $p "* ]] && continue
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == 'install ok installed' ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "sentrik: needs these packages, and root to install them: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
