#!/usr/bin/env bash
# Builds sentrik, installing the Debian packages it needs when they are
# missing, and starts the lock in this terminal. Arguments go to sentrik.
# The program is built with what cmake --install installs beside it (its man
# page, documentation and completion), so that the README's install follows;
# tools/test.sh builds the tests beside them.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
bash tools/install_packages.sh .ci/build-packages >&2
echo "building build/sentrik (the first build takes a minute)" >&2
cmake --preset default -DSENTRIK_TESTS=OFF -DSENTRIK_BENCH=OFF >/dev/null
cmake --build --preset default >/dev/null
exec build/sentrik "$@"
