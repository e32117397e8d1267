#!/usr/bin/env bash
# The layers check on a small tree under the README's own table: the
# command line stays at the top, beside main.cpp. main.cpp and the other
# files there, and the program's own tests, may include it; no wing may,
# nor a wing's tests.
#   layers_check_test.sh LAYERS_CHECK README
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
check=$(realpath "$1")
readme=$(realpath "$2")

work=$(mktemp -d -t sentrik-layers.XXXXXX)
trap 'rm -rf "$work"' EXIT
src=$work/src

# FILE INCLUDED...: a source file that includes each INCLUDED.
source_file() {
  local file=$src/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '#include "%s"\n' "$@" >"$file"
}
source_file host/cli.h posix/result.h
source_file host/requests.cpp host/cli.h host/machine/machine_request.h
source_file host/main.cpp host/cli.h host/requests.h host/machine/machine_command.h
source_file host/tests/cli_test.cpp host/cli.h
source_file host/machine/machine_request.h host/program/lock_request.h
source_file host/machine/machine_command.cpp host/machine/machine_request.h host/cli.h
source_file host/program/lock_command.h host/cli.h
source_file host/program/tests/lock_command_test.cpp host/program/lock_command.h host/cli.h

status=0
output=$(bash "$check" "$src" "$readme") || status=$?
expected="host/machine/machine_command.cpp includes host/cli.h (the row of src/host/machine/)
host/program/lock_command.h includes host/cli.h (the row of src/host/program/)
host/program/tests/lock_command_test.cpp includes host/cli.h (the row of src/host/program/)
the layers above break the rule"
if ((status != 1)) || [[ $output != "$expected" ]]; then
  printf 'FAIL: the layers check ended with %s and said:\n%s\nnot:\n%s\n' "$status" "$output" "$expected"
  exit 1
fi
echo "ok: only the top includes the command line, and the layers check says so"
