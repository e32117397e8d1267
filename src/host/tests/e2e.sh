#!/usr/bin/env bash
# End-to-end tests of the sentrik program in a real pseudo-terminal: a tmux
# server of its own draws the screen (capture-pane) and records every byte
# the program writes (pipe-pane). Usage: e2e.sh SENTRIK CASE
set -euo pipefail

SENTRIK=$(realpath "$1")
CASE=$2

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

expect_notice() {
  local expected=("Sentrik v2.8 " "" "" "" "Welcome To  {${1:-Test Owner}}  Computer"
    "This is a password protect, please take no offence by it."
    "When the (P) promt comes up just type the password, and access"
    "will be granted.  But If you mess up 5 times, you will be in"
    "for an unpleasint time." "Time" "" "" "(P)" "")
  local got
  mapfile -t got < <(screen)
  local i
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

case_notice_wrong_right() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  expect_notice
  [[ $(pane_flag cursor_flag) == 1 ]] || fail "the cursor is hidden at the prompt"
  type_text "$WRONG"
  wait_for '[[ $(cursor) == 13,8 ]]' "the cursor to move with the hidden entry"
  keep_screen
  [[ $(row 14) == "$(pad "")" ]] || fail "the entry is visible: '$(row 14)'"
  press Enter
  wait_for '[[ $(cursor) == 13,2 ]]' "a fresh notice screen"
  expect_notice
  type_text "$PASSWORD"
  keep_screen
  press Enter
  [[ $(exit_status) == 0 ]] || fail "the right password gave status $(cat "$RUN/status")"
  expect_terminal_as_before
  expect_no_secret
}

# --sound bell: one BEL for each run of tones, written between screen updates.
case_bell() {
  make_settings
  start_lock --sound bell
  wait_for_prompt
  type_text "$WRONG"
  press Enter
  wait_for '[[ $(cursor) == 13,2 ]]' "a fresh notice screen"
  sleep 0.5
  type_text "$PASSWORD"
  press Enter
  [[ $(exit_status) == 0 ]] || fail "status $(cat "$RUN/status")"
  local bells
  bells=$(tr -cd '\a' < "$RUN/raw" | wc -c)
  ((bells == 2)) || fail "$bells BEL bytes for two tones"
  # A BEL inside a control sequence would break it: each stands between sequences.
  ! LC_ALL=C grep -qaP '\x1b(\[[0-?]*[ -/]*)?\x07' "$RUN/raw" || fail "a BEL inside an escape sequence"
}

case_five_wrong_alarm() {
  make_settings
  start_lock --sound off
  local i
  for i in 1 2 3 4 5; do
    wait_for_prompt
    type_text "$WRONG$i"
    # Earlier beeps still queued would add to the alarm's tones: let them end.
    [[ $i == 5 ]] && sleep 1.5 && local start=${EPOCHREALTIME/./}
    press Enter
  done
  wait_for '[[ $(row 1) == "INTRUDER!  HELP!"* && $(row 3) == "SOMEONE CALL 911!"* ]]' "the alarm screen"
  local shown_ms=$(((${EPOCHREALTIME/./} - start) / 1000))
  # A key typed during the alarm waits unread; the waits for the tones must
  # still sleep, not spin on it.
  type_text "x"
  local cpu_before=$(cpu_ticks)
  sleep 2
  local cpu=$(($(cpu_ticks) - cpu_before))
  echo "a key typed during the alarm: $cpu clock ticks of CPU in 2 s"
  ((cpu < 40)) || fail "the lock spun on a key typed during the alarm: $cpu clock ticks in 2 s"
  sleep 4  # the alarm's last cycle stays while the tones drain
  [[ $(row 1) == "$(pad "INTRUDER!  HELP!  INTRUDER!  HELP!  LEAVE!  LEAVE!  LEAVE!  HELP!")" ]] ||
    fail "alarm row 1 is '$(row 1)'"
  [[ $(row 3) == "$(pad "SOMEONE CALL 911!  THIS IS AN EMERGENCY.  LEAVE!  YOU ARE UNWANTED!")" ]] ||
    fail "alarm row 3 is '$(row 3)'"
  keep_screen
  local status
  status=$(exit_status 30)
  local ms=$((($(cat "$RUN/ended") - start) / 1000))
  # The alarm starts once the fifth password's hash check is done.
  echo "five wrong passwords: alarm seen after $shown_ms ms, exit $status after $ms ms"
  [[ $status == 1 ]] || fail "the alarm ended with status $status"
  # 51 tones of 0.2472 s; the bounds allow for a busy machine.
  ((ms > 12600 && ms < 14500)) || fail "the alarm took $ms ms, not about 12 600"
  expect_terminal_as_before
  expect_no_secret
}

case_break_keys() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  press C-c C-z 'C-\' C-d C-s C-q Escape F1 F12 Up Left Home End PageUp PageDown IC DC Tab
  # A burst of random bytes, every one but CR (Enter) and LF.
  local hex
  hex=$(head -c 600 /dev/urandom | od -An -tx1 | tr -s ' \n' '\n' | grep -vE '^(0d|0a|)$' | tr '\n' ' ')
  # shellcheck disable=SC2086
  press -H $hex
  wait_for '[[ $(cursor) != 13,2 ]]' "the burst's printable keys to reach the line"
  sleep 0.5
  kill -0 "$PID" 2>/dev/null || fail "the keys ended the lock"
  [[ ! -e $RUN/status ]] || fail "the keys ended the lock with status $(cat "$RUN/status")"
  [[ $(row 13) == "$(pad "(P)")" ]] || fail "the keys changed the notice screen"
  # Esc empties the line, whatever the burst left in it; then the password.
  press Escape
  sleep 0.1
  type_text "$PASSWORD"
  press Enter
  [[ $(exit_status) == 0 ]] || fail "the password after the keys gave status $(cat "$RUN/status")"
  expect_terminal_as_before
}

# Keys as terminals send them, each row a lock of its own: when the bytes
# are typed (at the prompt, or ahead: before the lock takes the terminal),
# the password, the bytes in hex ("-" a pause longer than the escape delay),
# and what follows: "unlocked" (status 0), or "refused" (the entry did not
# match: the beep's BEL, a fresh notice screen, the lock still running).
case_typed_keys() {
  local rows=(
    "prompt|x|61 62 1b 78 0d|refused|Alt+x does nothing"
    "prompt|x|61 62 1b - 78 0d|unlocked|Esc alone empties the line"
    "prompt|[25~|61 62 1b 5b 32 35 7e 0d|refused|F13 (Shift+F3 on some terminals) is swallowed whole"
    "prompt|[99~|61 62 1b 5b 39 39 7e 0d|refused|a key no terminal has is swallowed whole"
    "prompt|[97;5u|61 62 1b 5b 39 37 3b 35 75 0d|refused|a CSI u key is swallowed whole"
    "prompt|[I|61 62 1b 5b 49 0d|refused|focus-in is swallowed whole"
    "prompt|ab|61 62 1b 4f 4d|unlocked|keypad Enter ends the line"
    "prompt|1+5.9*-/0=|1b 4f 71 1b 4f 6b 1b 4f 75 1b 4f 6e 1b 4f 79 1b 4f 6a 1b 4f 6d 1b 4f 6f 1b 4f 70 1b 4f 58 1b 4f 4d|unlocked|keypad digits, point and operators are their characters"
    "prompt|ab|61 62 63 1b 5b 44 0d|unlocked|Left (CSI D) erases"
    "ahead|ab|61 62 0d|unlocked|Enter typed before the lock took the terminal ends the line"
  )
  # One server holds the rows' windows: each row runs in a subshell.
  "${T[@]}" new-session -d -s e2e -x 80 -y 25 "exec sleep 1000"
  SERVER_UP=1
  local row when password bytes expect what status failed=0
  for row in "${rows[@]}"; do
    IFS='|' read -r when password bytes expect what <<< "$row"
    set +e
    (
      set -e
      CASE="$CASE: $what"
      CONF=$WORK/typed$RUNS.conf
      PASSWORD=$password make_settings
      if [[ $when == ahead ]]; then
        TYPED_AHEAD=$bytes start_lock --sound bell
      else
        start_lock --sound bell
        wait_for_prompt
        local burst bursts
        IFS=- read -ra bursts <<< "$bytes"
        for burst in "${bursts[@]}"; do
          # shellcheck disable=SC2086
          press -H $burst
          sleep 0.2
        done
      fi
      if [[ $expect == unlocked ]]; then
        wait_for "[ -e $RUN/status ]" "the entry to unlock"
        [[ $(cat "$RUN/status") == 0 ]] || fail "status $(cat "$RUN/status"), expected unlocked"
      else
        # A matching entry beeps too, and then ends the run.
        wait_for "grep -q \$'\\a' $RUN/raw" "the beep that ends the entry"
        wait_for '[[ -e $RUN/status || ( $(cursor) == 13,2 && $(row 13) == "(P)"* ) ]]' "what follows the beep"
        [[ ! -e $RUN/status ]] || fail "status $(cat "$RUN/status"): the entry matched"
        expect_notice
        kill -TERM "$PID"
      fi
    )
    status=$?
    set -e
    RUNS=$((RUNS + 1))  # the row's start_lock counted in its subshell
    if ((status == 0)); then echo "ok: $what"; else failed=1; fi
  done
  ((failed == 0)) || fail "rows above failed"
}

case_signals_restore() {
  make_settings
  local signal expected
  # Every signal that ends the lock gives the terminal back first.
  for signal in TERM HUP USR1 USR2 ALRM PIPE; do
    start_lock --sound off
    wait_for_prompt
    type_text "${PASSWORD:0:3}"
    wait_for '[[ $(cursor) == 13,5 ]]' "the typed keys"
    kill -s "$signal" "$PID"
    expected=$((128 + $(kill -l "$signal")))
    [[ $(exit_status) == "$expected" ]] || fail "SIG$signal gave status $(cat "$RUN/status")"
    expect_terminal_as_before
  done
  # The terminal going away ends the lock too, instead of leaving it spinning.
  start_lock --sound off
  wait_for_prompt
  "${T[@]}" kill-window -t "$PANE"
  wait_for "! kill -0 $PID 2>/dev/null" "the lock to end with its terminal" 5
  # Ctrl+C and friends arrive as signals too when sent to the process.
  start_lock --sound off
  wait_for_prompt
  kill -s INT "$PID"
  kill -s QUIT "$PID"
  kill -s TSTP "$PID"
  # A read or a mode change from the background would stop the lock behind
  # the shell: these are ignored too.
  kill -s TTIN "$PID"
  kill -s TTOU "$PID"
  sleep 0.3
  [[ ! -e $RUN/status ]] || fail "a signal the lock ignores ended it"
  [[ $(awk '{print $3}' /proc/"$PID"/stat) != T ]] || fail "a signal the lock ignores stopped it"
  type_text "$PASSWORD"
  press Enter
  [[ $(exit_status) == 0 ]] || fail "status $(cat "$RUN/status") after ignored signals"
}

# A signal ends the run even while a password is being checked: the check
# of a costly (but allowed) hash takes seconds; the signal is answered at once.
case_signal_during_check() {
  make_settings
  local hash
  hash=$(grep '^password = ' "$CONF")
  echo "${hash/m=65536,t=2,/m=262144,t=10,}" > "$CONF"
  start_lock --sound off
  wait_for_prompt 20
  type_text "$WRONG"
  local before=${EPOCHREALTIME/./}
  press Enter
  wait_for '[[ $(cursor) == 13,2 ]]' "the next notice screen after a slow check" 60
  local check_ms=$(((${EPOCHREALTIME/./} - before) / 1000))
  type_text "$WRONG"
  press Enter
  sleep 0.2
  before=${EPOCHREALTIME/./}
  kill -s TERM "$PID"
  [[ $(exit_status 60) == 143 ]] || fail "SIGTERM during a check gave status $(cat "$RUN/status")"
  local answer_ms=$((($(cat "$RUN/ended") - before) / 1000))
  echo "one check takes $check_ms ms; SIGTERM during one was answered after $answer_ms ms"
  ((answer_ms * 3 < check_ms)) || fail "SIGTERM waited for the check: $answer_ms ms against $check_ms ms"
  expect_terminal_as_before
}

# Stopped from outside and continued, whatever the shell did to the
# terminal meanwhile: echo stays off, for the lock and for --set-password.
case_stop_and_continue() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  local tty
  tty=$("${T[@]}" display -p -t "$PANE" '#{pane_tty}')
  kill -s STOP "$PID"
  stty -F "$tty" sane
  kill -s CONT "$PID"
  sleep 0.2
  type_text "$PASSWORD"
  keep_screen
  [[ $(row 14) == "$(pad "")" ]] || fail "the entry is visible after a stop: '$(row 14)'"
  press Enter
  [[ $(exit_status) == 0 ]] || fail "the password after a stop gave status $(cat "$RUN/status")"
  expect_terminal_as_before
  expect_no_secret

  # Ctrl+Z and fg in an interactive shell while the new password is asked.
  RUN=$WORK/interactive
  mkdir -p "$RUN"
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' "env PS1='$ ' bash --norc --noprofile -i")
  "${T[@]}" pipe-pane -t "$PANE" "cat >> $(printf %q "$RUN/raw")"
  wait_for 'screen | grep -q "^\$"' "the shell"
  type_text "$(printf '%q ' "$SENTRIK" --config "$WORK/new.conf" --set-password)"
  press Enter
  wait_for 'screen | grep -q "New lock password: "' "the question"
  type_text "QZQ"
  press C-z
  wait_for 'screen | grep -q Stopped' "the stop"
  type_text "fg"
  press Enter
  wait_for '[[ $(screen | grep -c "New lock password: ") == 2 ]]' "the question asked again"
  type_text "$PASSWORD"
  press Enter
  wait_for 'screen | grep -q "Type it again: "' "the second question"
  type_text "$PASSWORD"
  press Enter
  wait_for 'screen | grep -q "the lock password is set"' "the password to be set"
  keep_screen
  "${T[@]}" capture-pane -p -S - -t "$PANE" >> "$WORK/all-screens"
  grep -q '^password = \$argon2id\$' "$WORK/new.conf" || fail "no hash after Ctrl+Z and fg"
  expect_no_secret
}

case_resize() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  type_text "${PASSWORD:0:4}"
  wait_for '[[ $(cursor) == 13,6 ]]' "the first keys"
  "${T[@]}" resize-window -t "$PANE" -x 100 -y 30
  wait_for '[[ $(screen | wc -l) == 30 ]]' "the larger terminal"
  wait_for '[[ $(screen | sed -n 6p) == "This is a password protect"* ]]' "the redrawn notice screen"
  [[ $(row 6 | cut -c81-) == "$(printf '%20s' '')" ]] || fail "the right of a larger terminal is not blank"
  "${T[@]}" resize-window -t "$PANE" -x 60 -y 20
  wait_for '[[ $(screen | wc -l) == 20 ]]' "the smaller terminal"
  wait_for '[[ $(screen | sed -n 5p) == "Welcome To  {Test Owner}  Computer"* ]]' "what fits"
  type_text "${PASSWORD:4}"
  sleep 0.2
  kill -0 "$PID" 2>/dev/null || fail "the lock ended in a small terminal"
  "${T[@]}" resize-window -t "$PANE" -x 80 -y 25
  wait_for '[[ $(screen | wc -l) == 25 ]]' "the terminal back at 80 x 25"
  wait_for_prompt_after_typing() { wait_for '[[ $(cursor) == 13,10 ]]' "the cursor after all keys"; }
  wait_for_prompt_after_typing
  expect_notice
  press Enter
  [[ $(exit_status) == 0 ]] || fail "keys typed across resizes gave status $(cat "$RUN/status")"
  expect_terminal_as_before
}

case_idle_without_wakeups() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  sleep 0.3
  local before after
  before=$(voluntary_switches)
  sleep 1
  after=$(voluntary_switches)
  echo "idle: $((after - before)) context switches in 1 s"
  grep -Eq '^Max core file size +0 +0 ' /proc/"$PID"/limits || fail "core dumps are allowed"
  grep -Eq '^VmLck:[[:space:]]+[1-9]' /proc/"$PID"/status || fail "no memory is locked"
  ((after - before <= 1)) || fail "$((after - before)) context switches in 1 s while idle"
  # After a wrong password's tone the ticks stop again.
  type_text "$WRONG"
  press Enter
  wait_for '[[ $(cursor) == 13,2 ]]' "the next notice screen"
  sleep 0.6
  before=$(voluntary_switches)
  sleep 1
  after=$(voluntary_switches)
  echo "after a tone: $((after - before)) context switches in 1 s"
  ((after - before <= 1)) || fail "$((after - before)) context switches in 1 s after the tone"
  kill -TERM "$PID"
}

case_first_run() {
  # An empty password is refused at once, before it is asked for again.
  start_lock --sound off
  wait_for 'screen | grep -q "New lock password: "' "the first-run question"
  press Enter
  [[ $(exit_status) == 2 ]] || fail "an empty first password gave status $(cat "$RUN/status")"
  grep -q "^sentrik: an empty password is refused: Enter alone would unlock; nothing was changed" "$RUN/raw" ||
    fail "no refusal of the empty password"
  ! screen | grep -q "Type it again" || fail "the empty password was asked for twice"
  [[ ! -e $CONF ]] || fail "an empty password made a settings file"

  # A password that must be quoted is kept only once the owner said yes.
  start_lock --sound off
  wait_for 'screen | grep -q "New lock password: "' "the first-run question"
  type_text "a,b"
  press Enter
  wait_for 'screen | grep -q "Type it again: "' "the second question"
  type_text "a,b"
  press Enter
  wait_for 'screen | grep -qF "Keep this password? [y/N]"' "the question whether to keep it"
  screen | grep -q 'must be typed between double quotes' || fail "no hint about the quotes"
  type_text "n"
  press Enter
  wait_for '[[ $(screen | grep -c "New lock password: ") == 2 ]]' "the first question again"
  [[ ! -e $CONF ]] || fail "a password that was not kept made a settings file"
  type_text "$PASSWORD"
  press Enter
  wait_for '[[ $(screen | grep -c "Type it again: ") == 2 ]]' "the second question again"
  type_text "$PASSWORD"
  press Enter
  wait_for_prompt
  expect_notice "$(id -un)"
  type_text "$PASSWORD"
  press Enter
  [[ $(exit_status) == 0 ]] || fail "the first run ended with $(cat "$RUN/status")"
  [[ $(stat -c %a "$CONF") == 600 ]] || fail "the new settings file has mode $(stat -c %a "$CONF")"
  grep -q '^password = \$argon2id\$' "$CONF" || fail "no hash in the new settings file"
  expect_no_secret
  # Two different answers change nothing.
  local saved
  saved=$(cat "$CONF")
  RUN=$WORK/mismatch
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' "$SENTRIK" --config "$CONF" --set-password); echo \$? > $(printf %q "$WORK/mismatch-status"); sleep 100")
  wait_for 'screen | grep -q "New lock password: "' "the question"
  type_text "first"
  press Enter
  wait_for 'screen | grep -q "Type it again: "' "the second question"
  type_text "second"
  press Enter
  wait_for "[ -s $WORK/mismatch-status ]" "the refusal"
  [[ $(cat "$WORK/mismatch-status") == 2 ]] || fail "differing passwords gave $(cat "$WORK/mismatch-status")"
  screen | grep -q "the two passwords differ" || fail "no message for differing passwords"
  [[ $(cat "$CONF") == "$saved" ]] || fail "differing passwords changed the settings file"

  # Only the owner of the terminal chooses the first password there.
  if [[ $(id -u) == 0 ]]; then
    CONF=$WORK/theirs.conf HOLD_START=1 start_lock --sound off
    chown 65534 "$("${T[@]}" display -p -t "$PANE" '#{pane_tty}')"
    go
    [[ $(exit_status) == 2 ]] || fail "another user's terminal: status $(cat "$RUN/status")"
    grep -q "there is no settings file $WORK/theirs.conf" "$RUN/raw" || fail "another user's terminal: no refusal"
    [[ ! -e $WORK/theirs.conf ]] || fail "a password was chosen on another user's terminal"
  else
    echo "skipped: a terminal of another user needs root to make"
  fi
}

case_utf8_owner() {
  make_settings 'Café ♥'
  PANE_LANG=C.UTF-8 start_lock --sound off
  wait_for_prompt
  expect_notice 'Café ♥'
  press -t "$PANE" Escape
  kill -TERM "$PID"
  exit_status >/dev/null
  start_lock --sound off  # LANG=C: ASCII only
  wait_for_prompt
  expect_notice 'Caf? ?'
  kill -TERM "$PID"
}

# The README's tmux lock-command: the lock runs in the client's terminal and
# tmux unlocks only after the right password, even after an alarm or a kill.
case_tmux_lock_command() {
  make_settings
  local inner=(tmux -L "$SOCKET-inner" -f /dev/null)
  "${inner[@]}" new-session -d -s inner "echo INNER-SHELL; exec sleep 1000"
  # The README's line, with this build's program and settings.
  local line
  line=$(grep -m1 '^set -g lock-command' "$(dirname "$0")/../../../README.md")
  [[ $line == *"until sentrik;"* ]] || fail "no lock-command line in the README"
  printf '%s\n' "${line/until sentrik;/until $SENTRIK --config $CONF --sound off;}" > "$WORK/tmux.conf"
  "${inner[@]}" source-file "$WORK/tmux.conf"
  RUN=$WORK/outer
  "${T[@]}" new-session -d -s e2e -x 80 -y 25 "$(printf '%q ' "${inner[@]}") attach -t inner"
  PANE=e2e:0
  wait_for 'screen | grep -q INNER-SHELL' "the inner tmux"
  "${inner[@]}" lock-client -t "$("${inner[@]}" list-clients -F '#{client_name}' | head -1)"
  wait_for_prompt
  expect_notice
  local first
  first=$(lock_pid)
  kill -TERM "$first"
  sleep 0.2
  press C-c  # between two runs of the lock
  wait_for '[[ $(lock_pid) =~ ^[0-9]+$ && $(lock_pid) != "$first" ]]' "a new lock after the kill"
  wait_for_prompt
  ! screen | grep -q INNER-SHELL || fail "tmux unlocked after a kill"
  type_text "$PASSWORD"
  press Enter
  wait_for 'screen | grep -q INNER-SHELL' "tmux to unlock"
  # A refusal would repeat every second, for ever: the loop ends on it.
  chmod 666 "$CONF"
  "${inner[@]}" lock-client -t "$("${inner[@]}" list-clients -F '#{client_name}' | head -1)"
  sleep 1.5
  wait_for 'screen | grep -q INNER-SHELL' "the loop to end on a refusal"
  [[ $(lock_pid) == none ]] || fail "the lock runs again after a refusal"
  [[ -z $(pgrep -f "until $SENTRIK") ]] || fail "the lock-command loop goes on after a refusal"
  "${inner[@]}" kill-server
}

# Each refusal: status 2, its message, and not one escape sequence written.
case_refusals() {
  make_settings
  local good=$WORK/good.conf
  cp "$CONF" "$good"
  refused_in_terminal() {  # NAME MESSAGE [SIZE] -- ARGS
    local name=$1 message=$2
    shift 2
    start_lock "$@"
    [[ $(exit_status) == 2 ]] || fail "$name: status $(cat "$RUN/status")"
    wait_for 'screen | grep -q AFTER-LOCK' "$name: the shell to go on"
    grep -qF -- "$message" "$RUN/raw" && grep -q "^sentrik: " "$RUN/raw" || fail "$name: no message '$message'"
    ! grep -q $'\x1b' "$RUN/raw" || fail "$name: the terminal was written to: $(od -c "$RUN/raw" | head -5)"
    cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "$name: the line settings changed"
  }

  printf 'owner = A\nthis is not a setting\n' > "$CONF"
  chmod 600 "$CONF"
  refused_in_terminal "malformed" "the settings file $CONF is malformed on line 2"

  printf 'owner = A\npassword = hunter2\n' > "$CONF"
  refused_in_terminal "clear password" "is not an Argon2id hash string"

  printf 'owner = %s\n' "$(printf '%056d' 0)" > "$CONF"
  cat "$good" | grep password >> "$CONF"
  refused_in_terminal "long owner" "56 characters long"

  cp "$good" "$CONF"
  chmod 666 "$CONF"
  refused_in_terminal "unsafe mode" "fix it with: chmod 600 $CONF"
  chmod 600 "$CONF"

  refused_in_terminal "sound" "--sound console: the terminal is not a Linux virtual console" --sound console
  refused_in_terminal "usage" "unknown argument '--lock-now'" --lock-now

  # A file that exists but sets no password is no first run.
  printf '# Sentrik settings\n' > "$CONF"
  refused_in_terminal "only a comment" "the settings file $CONF sets no password; choose the lock password with: sentrik --config $CONF --set-password"
  [[ $(cat "$CONF") == "# Sentrik settings" ]] || fail "only a comment: the file was changed"

  # A hash whose cost was edited by hand would make every check endless.
  local hash
  hash=$(grep '^password = ' "$good")
  { echo "${hash/t=2,/t=4294967295,}"; } > "$CONF"
  refused_in_terminal "endless passes" "t=4294967295 passes; at most 10 are allowed"
  { echo "${hash/m=65536,/m=2147483647,}"; } > "$CONF"
  refused_in_terminal "huge memory" "m=2147483647 KiB of memory"

  printf 'owner = A\n# two\n\npass\0word = x\n' > "$CONF"
  refused_in_terminal "NUL byte" "is malformed on line 4: it holds a NUL byte"

  # The recording never overwrites the settings, nor any file but a recording.
  cp "$good" "$CONF"
  refused_in_terminal "sound file is the settings" "--sound-file $CONF is the settings file" --sound off --sound-file "$CONF"
  cmp -s "$CONF" "$good" || fail "the settings file was changed by --sound-file"
  echo "my notes" > "$WORK/notes.wav"
  refused_in_terminal "sound file is another file" "$WORK/notes.wav exists and is not a recording made by sentrik" --sound off --sound-file "$WORK/notes.wav"
  [[ $(cat "$WORK/notes.wav") == "my notes" ]] || fail "another file was overwritten by --sound-file"

  LOCK_ENV="SENTRIK_CONFIG=" NO_CONFIG=1 refused_in_terminal "empty SENTRIK_CONFIG" "SENTRIK_CONFIG is set but empty"
  mkdir -p "$WORK/folder.conf"
  LOCK_ENV="SENTRIK_CONFIG=$WORK/folder.conf" NO_CONFIG=1 refused_in_terminal "SENTRIK_CONFIG a folder" "is not a regular file; point SENTRIK_CONFIG at a settings file"

  SIZE=79x25 refused_in_terminal "narrow" "the terminal is 79 x 25; the lock needs at least 80 x 24"
  SIZE=80x23 refused_in_terminal "short" "the terminal is 80 x 23; the lock needs at least 80 x 24"

  # Without a terminal.
  local out
  out=$("$SENTRIK" --config "$CONF" < /dev/null 2>&1 >/dev/null) && fail "no terminal: status 0"
  [[ $out == "sentrik: standard input is not a terminal; there is nothing to lock" ]] ||
    fail "no terminal: '$out'"
  printf 'owner = A\n' > "$WORK/nopass.conf"
  chmod 600 "$WORK/nopass.conf"
  local status=0
  out=$("$SENTRIK" --config "$WORK/nopass.conf" < /dev/null 2>&1) || status=$?
  [[ $status == 2 && $out == *"sets no password; choose the lock password with: sentrik --config $WORK/nopass.conf --set-password" ]] ||
    fail "no password: status $status, '$out'"
  status=0
  out=$("$SENTRIK" --config "$WORK/missing.conf" < /dev/null 2>&1) || status=$?
  [[ $status == 2 && $out == *"there is no settings file $WORK/missing.conf; choose the lock password with: sentrik --config $WORK/missing.conf --set-password" ]] ||
    fail "missing file: status $status, '$out'"
  status=0
  out=$(printf '"quoted\n' | "$SENTRIK" --config "$WORK/nopass.conf" --set-password 2>&1) || status=$?
  [[ $status == 2 && $out == *"could never unlock: it starts with a double quote"* ]] ||
    fail "unmatchable password: status $status, '$out'"
  [[ $(cat "$WORK/nopass.conf") == "owner = A" ]] || fail "a refused password changed the file"
}

RUNS=0
"case_$CASE"
echo "ok [$CASE]"
