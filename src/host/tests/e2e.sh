#!/usr/bin/env bash
# End-to-end tests of the sentrik program in a real pseudo-terminal: a tmux
# server of its own draws the screen (capture-pane) and records every byte
# the program writes (pipe-pane). This file is the harness; the cases are
# the functions case_NAME in the files under e2e/, one file for each group.
# Usage: e2e.sh SENTRIK CASE_FILE CASE
set -euo pipefail

SENTRIK=$(realpath "$1")
CASE_FILE=$2
CASE=$3
ROOT=$(realpath "$(dirname "$0")/../../..")

# The notice screen as every test of it expects it, OWNER for the label.
mapfile -t NOTICE < "$ROOT/src/lock/tests/notice_screen.txt"

WORK=$(mktemp -d -t sentrik-e2e.XXXXXX)
SOCKET="sentrik-e2e-$CASE-$$"
T=(tmux -u -L "$SOCKET" -f /dev/null)
CONF=$WORK/sentrik.conf
PASSWORD='QZ%&~^QZ'  # characters that no screen text of the lock holds
WRONG='ZQ&%^~'

cleanup() {
  "${T[@]}" kill-server 2>/dev/null || true
  tmux -L "$SOCKET-inner" kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$CASE]: $*" >&2
  if [[ -n "${PANE:-}" ]]; then
    echo "--- the screen:" >&2
    "${T[@]}" capture-pane -p -t "$PANE" >&2 || true
  fi
  exit 1
}

make_settings() {
  printf '%s\n' "$PASSWORD" | "$SENTRIK" --config "$CONF" --set-password 2>/dev/null
  "$SENTRIK" --config "$CONF" --set-owner "${1:-Test Owner}" 2>/dev/null
}

# Starts `sentrik --config CONF ARGS...` in a new pane of SIZE (default
# 80x25), with LOCK_ENV (NAME=value) in its environment and without
# --config when NO_CONFIG is set; with HOLD_START set, only once go is called. The pane shell records the line settings before and after, the
# exit status, and the program's pid; every byte it writes goes to raw.
# With TYPED_AHEAD (hex bytes) the shell sleeps a second before the lock,
# and the bytes are typed then, while the terminal is still the shell's.
start_lock() {
  local size=${SIZE:-80x25}
  RUN=$WORK/run$((++RUNS))
  mkdir -p "$RUN"
  {
    echo 'cd "$1"; shift'
    echo 'while [ ! -e go ]; do sleep 0.02; done'
    echo 'echo BEFORE-LOCK'
    echo 'stty -g > stty.before'
    if [[ -n ${TYPED_AHEAD:-} ]]; then echo 'touch asleep; sleep 1'; fi
    echo "bash -c 'echo \$\$ > pid; exec \"\$@\"' sentrik \"\$@\""
    echo 'echo $? > status.tmp; echo ${EPOCHREALTIME/./} > ended; mv status.tmp status'
    echo 'stty -g > stty.after'
    echo 'echo AFTER-LOCK'
    echo 'exec sleep 1000'
  } > "$RUN/pane.sh"
  local command config=(--config "$CONF")
  [[ -n "${NO_CONFIG:-}" ]] && config=()
  command=$(printf '%q ' bash "$RUN/pane.sh" "$RUN" env ${LOCK_ENV:+"$LOCK_ENV"} "$SENTRIK" "${config[@]}" "$@")
  if [[ -z "${SERVER_UP:-}" ]]; then
    "${T[@]}" new-session -d -s e2e -x "${size%x*}" -y "${size#*x}" -e "LANG=${PANE_LANG:-C}" "$command"
    SERVER_UP=1
    PANE=e2e:0
  else
    PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' -e "LANG=${PANE_LANG:-C}" "$command")
    "${T[@]}" resize-window -t "$PANE" -x "${size%x*}" -y "${size#*x}"
  fi
  "${T[@]}" pipe-pane -t "$PANE" "cat >> $(printf %q "$RUN/raw")"
  [[ -n "${HOLD_START:-}" ]] || go
}

go() {  # after start_lock with HOLD_START: the program starts now
  touch "$RUN/go"
  if [[ -n ${TYPED_AHEAD:-} ]]; then
    wait_for "[ -e $RUN/asleep ]" "the shell's sleep before the lock"
    # shellcheck disable=SC2086
    press -H $TYPED_AHEAD
  fi
  wait_for "[ -s $RUN/pid ]" "the program to start"
  PID=$(cat "$RUN/pid")
}

wait_for() {  # CONDITION WHAT [SECONDS]
  local deadline=$((SECONDS + ${3:-10}))
  until eval "$1"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $2"
    sleep 0.02
  done
}

screen() { "${T[@]}" capture-pane -p -N -t "$PANE"; }
row() { screen | sed -n "$1p"; }  # rows count from 1
cursor() { "${T[@]}" display -p -t "$PANE" '#{cursor_y},#{cursor_x}'; }
pane_flag() { "${T[@]}" display -p -t "$PANE" "#{$1}"; }
type_text() { "${T[@]}" send-keys -t "$PANE" -l "$1"; }
press() { "${T[@]}" send-keys -t "$PANE" "$@"; }
exit_status() { wait_for "[ -e $RUN/status ]" "the program to end" "${1:-10}"; cat "$RUN/status"; }

# Every screen seen is kept, to be searched for the password afterwards.
keep_screen() { screen >> "$WORK/all-screens"; }

pad() {  # to 80 characters, not bytes
  local LC_ALL=C.UTF-8
  printf '%s%*s' "$1" $((80 - ${#1})) ''
}

expect_notice() {  # [OWNER]: the notice screen, the entry row blank
  local owner=${1:-Test Owner} expected=() line got i
  for line in "${NOTICE[@]}"; do expected+=("${line/OWNER/"$owner"}"); done
  expected+=("")
  mapfile -t got < <(screen)
  for i in "${!expected[@]}"; do
    [[ "${got[i]}" == "$(pad "${expected[i]}")" ]] ||
      fail "row $((i + 1)) is '${got[i]}', expected '${expected[i]}'"
  done
  keep_screen
}

wait_for_prompt() { wait_for '[[ $(cursor) == 13,2 && $(row 13) == "(P)"* ]]' "the prompt on row 14" "${1:-10}"; }

expect_terminal_as_before() {
  [[ $(pane_flag alternate_on) == 0 ]] || fail "the normal screen was not restored"
  [[ $(pane_flag cursor_flag) == 1 ]] || fail "the cursor is not visible"
  wait_for "[ -e $RUN/stty.after ]" "the line settings after the run"
  cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "the line settings differ after the run"
  wait_for 'screen | grep -q AFTER-LOCK' "the shell to go on"
  screen | grep -q BEFORE-LOCK || fail "what was on the screen before is gone"
}

# The password's characters never reach the terminal: not in the bytes
# written (escape sequences removed), not on any screen, not in the file.
expect_no_secret() {
  local text
  text=$(cat "$WORK"/run*/raw | LC_ALL=C sed -E 's/\x1b\[[0-9;?>]*[ -\/]*[@-~]//g; s/\x1b[()][0-9A-Za-z]//g; s/\x1b[^[]//g')
  text=${text//"$WORK"/}  # file names in messages hold random letters
  local secret
  for secret in "$PASSWORD" "$WRONG"; do
    [[ "$text" != *"$secret"* ]] || fail "'$secret' was written to the terminal"
    ! grep -qF -- "$secret" "$WORK/all-screens" || fail "'$secret' was on a screen"
    ! grep -qF -- "$secret" "$CONF" || fail "'$secret' is in the settings file"
  done
  [[ "$text" != *[QZ%\&~^]* ]] || fail "a character of a typed password was written to the terminal"
  [[ -s "$WORK/all-screens" ]] || fail "no screen was kept to search"
}

lock_pid() {  # of the one sentrik that runs with this test's settings file
  local cmdline
  for cmdline in /proc/[0-9]*/cmdline; do
    if [[ $(tr '\0' '\n' 2>/dev/null < "$cmdline" | head -3 | tr '\n' ' ') == "$SENTRIK --config $CONF " ]]; then
      cmdline=${cmdline#/proc/}
      echo "${cmdline%/cmdline}"
      return
    fi
  done
  echo none
}

cpu_ticks() {  # user and system time of the program, in clock ticks
  awk '{ print $14 + $15 }' /proc/"$PID"/stat
}

voluntary_switches() {  # of every thread of the program
  cat /proc/"$PID"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'
}

# shellcheck source=/dev/null
source "$CASE_FILE"
declare -F "case_$CASE" > /dev/null || { echo "no case_$CASE in $CASE_FILE" >&2; exit 2; }
RUNS=0
"case_$CASE"
echo "ok [$CASE]"
