#!/usr/bin/env bash
# Checks the project's bash scripts for the two faults that make a test fail
# at random or in silence:
# - a script that set -e can end must say where and why: each starts with
#   set -Eeuo pipefail and an ERR trap that prints the line and the command;
# - a reader that stops early (grep -q, grep -m, head, awk's exit) must not
#   sit in a pipe behind a writer, whose SIGPIPE pipefail would count when
#   the machine is slow. A line where the writer's status does not matter
#   says so with "pipe-ok:" and why.
# Sourced parts (a "shellcheck shell=bash" header) take the harness's settings;
# scripts for busybox sh (a "#!/bin/sh" line) have no ERR trap.
#   scripts_check.sh REPO_FOLDER
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "${1:?repository folder}"
faults=0
say() { echo "$*"; faults=$((faults + 1)); }

# A pipe (not ||) followed by a reader that may stop before its input ends.
early_reader='([^|]|^)\|[[:space:]]*(grep[[:space:]]+(-[a-zA-Z]*[qm]|--quiet|--max-count)|head\b|awk[^|]*\bexit\b)'  # pipe-ok: the pattern
mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
((${#scripts[@]})) || { echo "no scripts found"; exit 1; }
for script in "${scripts[@]}"; do
  [[ -f $script ]] || continue
  first=$(sed -n 1p "$script")
  if [[ $first == '#!/usr/bin/env bash' ]]; then
    grep -qx 'set -Eeuo pipefail' "$script" || say "$script: no 'set -Eeuo pipefail'"
    grep -q "^trap '.*\$LINENO.*\$BASH_COMMAND.*' ERR\$" "$script" ||
      say "$script: no ERR trap that names the line and the command"
  elif ! grep -q 'shellcheck shell=bash' <<<"$first" && [[ $first != '#!/bin/sh' ]]; then
    say "$script: neither a bash script nor a part sourced by one: '$first'"
  fi
  while IFS= read -r hit; do
    say "$script:$hit: a reader that stops early behind a pipe; read the writer's output whole first"
  done < <(grep -nE "$early_reader" "$script" | grep -v 'pipe-ok:' | sed 's/^\([0-9]*\):.*/\1/' || true)
done
((faults == 0)) || { echo "$faults faults in the scripts"; exit 1; }
echo "${#scripts[@]} scripts checked"
