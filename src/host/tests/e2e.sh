#!/usr/bin/env bash
# End-to-end tests of the sentrik program in a real pseudo-terminal: a tmux
# server of its own draws the screen (capture-pane) and records every byte
# the program writes (pipe-pane). This file is the harness; the cases are
# the functions case_NAME in the files under e2e/, one file for each group.
# Usage: e2e.sh SENTRIK CASE_FILE CASE
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR

SENTRIK=$(realpath "$1")
CASE_FILE=$2
CASE=$3
ROOT=$(realpath "$(dirname "$0")/../../..")

# The notice screen as every test of it expects it, OWNER for the label.
mapfile -t NOTICE < "$ROOT/src/lock/tests/notice_screen.txt"
PROMPT_ROW=${#NOTICE[@]}        # "(P)", the notice's last row; rows count from 1
ENTRY_ROW=$((PROMPT_ROW + 1))   # the hidden "? " and the typed keys
ENTRY_START=2                   # the column of the first key, after "? "; from 0

WORK=$(mktemp -d -t sentrik-e2e.XXXXXX)
SOCKET="sentrik-e2e-$CASE-$$"
T=(tmux -u -L "$SOCKET" -f /dev/null)
CONF=$WORK/sentrik.conf
PASSWORD='QZ%&~^QZ'  # characters that no screen text of the lock holds
WRONG='ZQ&%^~'

cleanup() {
  "${T[@]}" kill-server 2>/dev/null || true
  # tmux leaves the socket file of a server it killed.
  local sockets=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)
  rm -f "$sockets/$SOCKET"
  rm -rf "$WORK"
}
trap cleanup EXIT

# Ends the shell it runs in: the case, or the row's subshell under run_rows.
# So that it ends the right one, it is never called inside $( ) or a pipe,
# and neither is anything that waits.
fail() {
  echo "FAIL [$CASE]: $*" >&2
  if [[ -n "${PANE:-}" ]]; then
    echo "--- the screen:" >&2
    "${T[@]}" capture-pane -p -t "$PANE" >&2 || true
  fi
  [[ -z "${ROW_NOTE:-}" ]] || echo "$*" > "$ROW_NOTE"
  exit 1
}

# FUNCTION ROW...: each ROW is the fields of one row, split at "|", the first
# its name; FUNCTION is called with them in a subshell of its own, so that a
# failing check or wait ends that row only. Each row's result is reported;
# the case goes on, and fails at its end if any row failed.
FAILED_ROWS=()
ROWS=0
run_rows() {
  local function=$1 row fields status
  shift
  server_up
  for row in "$@"; do
    [[ $row != *$'\n'* ]] || fail "a row of $function holds a line break: '$row'"
    IFS='|' read -ra fields <<< "$row"
    ROWS=$((ROWS + 1))
    set +e
    (
      set -eE
      # A command that fails outside a check ends the row: say which (not
      # for those that fail inside a $( ), which go on).
      row_shell=$BASH_SUBSHELL
      trap 'failed=$?; ((BASH_SUBSHELL != row_shell)) ||
              echo "FAIL [$CASE]: \"$BASH_COMMAND\" ended with status $failed" >&2' ERR
      CASE="$CASE: ${fields[0]}"
      ROW=$ROWS
      ROW_NOTE=$WORK/row$ROWS.failed
      "$function" "${fields[@]}"
    )
    status=$?
    set -e
    if ((status == 0)); then
      echo "ok [$CASE: ${fields[0]}]"
    else
      [[ -e $WORK/row$ROWS.failed ]] ||
        echo "FAIL [$CASE: ${fields[0]}]: ended with status $status outside a check" >&2
      FAILED_ROWS+=("${fields[0]}")
    fi
  done
}

make_settings() {  # [OWNER]
  local said
  said=$(printf '%s\n' "$PASSWORD" | "$SENTRIK" --config "$CONF" --set-password 2>&1) ||
    fail "setting the password: $said"
  said=$("$SENTRIK" --config "$CONF" --set-owner "${1:-Test Owner}" 2>&1) || fail "setting the owner: $said"
}

server_up() {  # the tmux server, with a first window that runs nothing
  [[ -z "${SERVER_UP:-}" ]] || return 0
  "${T[@]}" new-session -d -s e2e -x 80 -y 25 "exec sleep 1000"
  SERVER_UP=1
}

# Starts `sentrik --config CONF ARGS...` in a new pane of SIZE (default
# 80x25), with LOCK_ENV (NAME=value) in its environment and without
# --config when NO_CONFIG is set; with HOLD_START set, only once go is
# called; with MEMORY_KIB, in that much memory at most; with AT_THE_PROMPT,
# as a job of its own, as a shell runs a command typed at its prompt; with
# ENDED_BY_SIGINT, under a shell that goes on when SIGINT ends it. The
# pane shell records the line settings before and after, the
# exit status, and the program's pid; every byte it writes goes to raw.
# With TYPED_AHEAD (hex bytes) the shell sleeps a second before the lock,
# and the bytes are typed then, while the terminal is still the shell's.
start_lock() {
  local size=${SIZE:-80x25}
  RUN=$WORK/run${ROW:+$ROW.}$((++RUNS))
  mkdir -p "$RUN"
  {
    echo 'cd "$1"; shift'
    echo 'while [ ! -e go ]; do sleep 0.02; done'
    echo 'echo BEFORE-LOCK'
    echo 'stty -g > stty.before'
    if [[ -n ${TYPED_AHEAD:-} ]]; then echo 'touch asleep; sleep 1'; fi
    if [[ -n ${MEMORY_KIB:-} ]]; then echo "ulimit -v $MEMORY_KIB"; fi
    # A shell ends itself when its job dies of SIGINT, unless it traps it.
    if [[ -n ${ENDED_BY_SIGINT:-} ]]; then echo 'trap : INT'; fi
    # As an interactive shell runs what is typed at its prompt: a job of its
    # own in the terminal's foreground.
    if [[ -n ${AT_THE_PROMPT:-} ]]; then echo 'set -m'; fi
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
    wait_for "the shell's sleep before the lock" test -e "$RUN/asleep"
    # shellcheck disable=SC2086
    press -H $TYPED_AHEAD
  fi
  wait_for "the program to start" test -s "$RUN/pid"
  PID=$(cat "$RUN/pid")
}

# [-t SECONDS] WHAT [!] COMMAND [ARGS...]: runs the command until it
# succeeds (after "!": until it fails); fails after SECONDS (default 10).
wait_for() {
  local seconds=10 negate=0
  if [[ $1 == -t ]]; then seconds=$2; shift 2; fi
  local what=$1
  shift
  if [[ $1 == '!' ]]; then negate=1; shift; fi
  local deadline=$((SECONDS + seconds))
  while :; do
    if "$@"; then ((negate)) || return 0; else ((negate)) && return 0; fi
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.02
  done
}

screen() { "${T[@]}" capture-pane -p -N -t "$PANE"; }
row() { screen | sed -n "$1p"; }  # rows count from 1
cursor() { "${T[@]}" display -p -t "$PANE" '#{cursor_y},#{cursor_x}'; }
pane_flag() { "${T[@]}" display -p -t "$PANE" "#{$1}"; }
type_text() { "${T[@]}" send-keys -t "$PANE" -l "$1"; }
press() { "${T[@]}" send-keys -t "$PANE" "$@"; }
running() { kill -0 "$1" 2>/dev/null; }  # PID
process_state() { awk '{print $3}' /proc/"$1"/stat; }  # PID: its state letter (R, S, T...)
in_state() { [[ $(process_state "$1") == "$2" ]]; }      # PID STATE

# Conditions to wait for. The screen is read whole first: grep -q ending
# early would fail the pipe (pipefail) when tmux wrote after it.
on_screen() { local text; text=$(screen); grep -q -- "$1" <<< "$text"; }         # REGEX
on_screen_text() { local text; text=$(screen); grep -qF -- "$1" <<< "$text"; }   # TEXT
on_screen_times() { [[ $(screen | grep -c -- "$2") == "$1" ]]; }  # COUNT REGEX
row_starts() { [[ $(row "$1") == "$2"* ]]; }                    # ROW TEXT
screen_rows() { [[ $(screen | wc -l) == "$1" ]]; }              # COUNT
# TEXT typed into an empty entry: the cursor moves with each key.
cursor_after() { [[ $(cursor) == "$((ENTRY_ROW - 1)),$((ENTRY_START + ${#1}))" ]]; }
at_prompt() { cursor_after "" && row_starts "$PROMPT_ROW" "${NOTICE[-1]}"; }

wait_for_prompt() { wait_for -t "${1:-10}" "the prompt on row $ENTRY_ROW" at_prompt; }

# [-t SECONDS]: until the program has ended and its status is written.
wait_for_end() { wait_for "$@" "the program to end" test -e "$RUN/status"; }

expect_status() {  # [-t SECONDS] STATUS WHAT: the program ends with STATUS
  local timeout=()
  if [[ $1 == -t ]]; then timeout=(-t "$2"); shift 2; fi
  wait_for_end "${timeout[@]}"
  local status
  status=$(cat "$RUN/status")
  [[ $status == "$1" ]] || fail "$2 gave status $status, not $1"
}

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

# The shell has gone on after the program, on the screen and in the bytes
# recorded, so that raw holds all the program wrote.
wait_for_shell() {
  wait_for "the shell to go on" on_screen AFTER-LOCK
  wait_for "the shell's output recorded" grep -q AFTER-LOCK "$RUN/raw"
}

# The normal screen, the cursor shown, and the line settings of the shell
# before the run (stty -g in RUN/stty.before) again after it.
expect_terminal_modes_as_before() {
  [[ $(pane_flag alternate_on) == 0 ]] || fail "the normal screen was not restored"
  [[ $(pane_flag cursor_flag) == 1 ]] || fail "the cursor is not visible"
  wait_for "the line settings after the run" test -e "$RUN/stty.after"
  cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "the line settings differ after the run"
}

expect_terminal_as_before() {
  expect_terminal_modes_as_before
  wait_for_shell
  on_screen BEFORE-LOCK || fail "what was on the screen before is gone"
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
if ((${#FAILED_ROWS[@]} > 0)); then
  IFS=,
  PANE='' fail "${#FAILED_ROWS[@]} of $ROWS rows failed:${FAILED_ROWS[*]/#/ }"
fi
echo "ok [$CASE]"
