# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# Signals and job control: the ones that end the lock give the terminal
# back first, a signal during a costly check, a stop from outside, and the
# ones it ignores, under an interactive shell's job control.

case_signals_restore() {
  make_settings
  # Every signal that ends the lock gives the terminal back first.
  run_rows ending_signal_row TERM HUP USR1 USR2 ALRM PIPE SEGV BUS ABRT FPE ILL
}

ending_signal_row() {  # SIGNAL, sent with the entry half typed
  start_lock --sound off
  wait_for_prompt
  type_text "${PASSWORD:0:3}"
  wait_for "the typed keys" cursor_after "${PASSWORD:0:3}"
  kill -s "$1" "$PID"
  expect_status $((128 + $(kill -l "$1"))) "SIG$1"
  expect_terminal_as_before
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
  wait_for -t 60 "the next notice screen after a slow check" cursor_after ""
  local check_ms=$(((${EPOCHREALTIME/./} - before) / 1000))
  type_text "$WRONG"
  press Enter
  sleep 0.2
  before=${EPOCHREALTIME/./}
  kill -s TERM "$PID"
  expect_status -t 60 143 "SIGTERM during a check"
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
  wait_for "the stop" in_state "$PID" T
  stty -F "$tty" sane
  kill -s CONT "$PID"
  sleep 0.2
  type_text "$PASSWORD"
  keep_screen
  [[ $(row "$ENTRY_ROW") == "$(pad "")" ]] || fail "the entry is visible after a stop: '$(row "$ENTRY_ROW")'"
  press Enter
  expect_status 0 "the password after a stop"
  expect_terminal_as_before
  expect_no_secret

  # Ctrl+Z and fg in an interactive shell while the new password is asked.
  RUN=$WORK/interactive
  mkdir -p "$RUN"
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' "env PS1='$ ' bash --norc --noprofile -i")
  "${T[@]}" pipe-pane -t "$PANE" "cat >> $(printf %q "$RUN/raw")"
  wait_for "the shell" on_screen '^\$ '
  type_text "$(printf '%q ' "$SENTRIK" --config "$WORK/new.conf" --set-password)"
  press Enter
  wait_for "the question" on_screen "New lock password: "
  type_text "QZQ"
  press C-z
  wait_for "the stop" on_screen Stopped
  type_text "fg"
  press Enter
  wait_for "the question asked again" on_screen_times 2 "New lock password: "
  type_text "$PASSWORD"
  press Enter
  wait_for "the second question" on_screen "Type it again: "
  type_text "$PASSWORD"
  press Enter
  wait_for "the password to be set" on_screen "the lock password is set"
  keep_screen
  "${T[@]}" capture-pane -p -S - -t "$PANE" >> "$WORK/all-screens"
  grep -q '^password = \$argon2id\$' "$WORK/new.conf" || fail "no hash after Ctrl+Z and fg"
  expect_no_secret
}

# Every way out of --set-password's hidden entry but the password gives the
# terminal back as found: a signal, sent or typed, at either question, the
# part typed never shown and no file made. As a job of its own (a signal
# typed reaches only it); a shell above it that kept the line settings of
# its own would hide a fault, so the pane shell is not interactive.
case_set_password_ways_out() {
  run_rows set_password_way_out_row \
    "SIGTERM|first|TERM|143" \
    "SIGHUP|first|HUP|129" \
    "SIGINT|first|INT|130" \
    "SIGQUIT at the second question|second|QUIT|131" \
    "Ctrl+C|first|C-c|130" \
    "Ctrl+\\ at the second question|second|C-\\|131"
  # Ctrl+Z with no job control above (started by tmux, or ssh, itself): the
  # kernel does not stop it, and the entry goes on, asked again and hidden.
  rm -f "$CONF"
  start_lock --set-password
  wait_for "the question" on_screen "New lock password: "
  type_text "QZQ"
  press C-z
  wait_for "the question asked again" on_screen_times 2 "New lock password: "
  type_text "$PASSWORD"
  sleep 0.2
  ! on_screen_text "$PASSWORD" || fail "the entry after Ctrl+Z is shown"
  keep_screen
  press Enter
  wait_for "the second question" on_screen "Type it again: "
  type_text "$PASSWORD"
  press Enter
  expect_status 0 "the password typed twice after Ctrl+Z"
  expect_terminal_modes_as_before
  grep -q '^password = \$argon2id\$' "$CONF" || fail "no hash after Ctrl+Z"
  no_entry_written
}

no_entry_written() {  # neither the part typed before a way out nor the password in what RUN's program wrote
  local text
  text=$(cat "$RUN/raw")
  [[ $text != *QZQ* && $text != *"$PASSWORD"* ]] || fail "the entry was written to the terminal"
  ! grep -qF -- "$PASSWORD" "$CONF" 2>/dev/null || fail "the password is in the settings file"
}

set_password_way_out_row() {  # NAME QUESTION SIGNAL-OR-KEY STATUS
  local question=$2 way=$3 status=$4
  rm -f "$CONF"
  AT_THE_PROMPT=1 ENDED_BY_SIGINT=1 start_lock --set-password
  wait_for "the question" on_screen "New lock password: "
  if [[ $question == second ]]; then
    type_text "$PASSWORD"
    press Enter
    wait_for "the second question" on_screen "Type it again: "
  fi
  type_text "QZQ"
  sleep 0.2
  if [[ $way == C-* ]]; then press "$way"; else kill -s "$way" "$PID"; fi
  expect_status "$status" "$way at the $question question"
  expect_terminal_modes_as_before
  ! on_screen_text "QZQ" || fail "the entry was shown"
  wait_for_shell
  no_entry_written
  [[ ! -e $CONF ]] || fail "a settings file was made"
}

# Under an interactive shell's job control. Started in the background (with
# &), a lock would be drawn while the shell reads what is typed: the lock and
# --until-match both refuse, drawing nothing. In the foreground, the
# keyboard's and job control's signals (Ctrl+C and friends, and a read or a
# mode change from the background) neither end nor stop the lock or the
# supervisor, which sleeps on with the same run (the shell would take the
# terminal back from a stopped job). Only here is that tried: a job of an
# interactive shell is stopped by SIGTSTP, SIGTTIN and SIGTTOU, where a
# program without such a shell above it is not (its process group is
# orphaned) and a test could not see them ignored.
case_job_control() {
  make_settings
  RUN=$WORK/job_control
  mkdir -p "$RUN"
  server_up
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' "env PS1='$ ' bash --norc --noprofile -i")
  "${T[@]}" pipe-pane -t "$PANE" "cat >> $(printf %q "$RUN/raw")"
  wait_for "the shell" on_screen '^\$ '
  local lock until_match
  lock=$(printf '%q ' "$SENTRIK" --config "$CONF" --sound off)
  for until_match in "" --until-match; do
    "${T[@]}" send-keys -t "$PANE" "clear" Enter
    type_text "$lock $until_match & wait \$!; echo \"STATUS=\$?\""
    press Enter
    wait_for "the background lock${until_match:+ $until_match} to end" on_screen '^STATUS='
    on_screen '^STATUS=2$' || fail "${until_match:-the lock} in the background: $(screen | grep STATUS=)"
    on_screen "^sentrik: not in the terminal's foreground (started with &?)" ||
      fail "${until_match:-the lock} in the background: no message"
  done
  ! grep -q $'\x1b\\[?1049h' "$RUN/raw" || fail "a lock was drawn in the background"

  local signal runs run what
  for until_match in "" --until-match; do
    what=${until_match:-the lock}
    rm -f "$RUN/pid" "$RUN/stty.before" "$RUN/stty.after"
    "${T[@]}" send-keys -t "$PANE" "clear" Enter
    type_text "stty -g > $RUN/stty.before; bash -c 'echo \$\$ > $RUN/pid; exec $lock $until_match'; \
status=\$?; stty -g > $RUN/stty.after; echo \"STATUS=\$status\""
    press Enter
    wait_for_prompt
    PID=$(cat "$RUN/pid")
    runs=$(cat /proc/"$PID"/task/"$PID"/children)
    for signal in INT QUIT TSTP TTIN TTOU; do kill -s "$signal" "$PID"; done
    sleep 0.5
    ! on_screen '^STATUS=' || fail "$what ended on a signal of job control: $(screen | grep '^STATUS=')"
    in_state "$PID" S || fail "$what is not asleep after the signals: $(process_state "$PID")"
    [[ $(cat /proc/"$PID"/task/"$PID"/children) == "$runs" ]] || fail "$what has not the same run"
    for run in $runs; do ! in_state "$run" Z || fail "$what: its run has ended"; done
    at_prompt || fail "the lock is gone after the signals"
    type_text "$PASSWORD"
    press Enter
    wait_for "the unlock" on_screen '^STATUS=0$'
    expect_terminal_modes_as_before
  done
}
