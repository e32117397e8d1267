# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# The lock at work: the notice screen, wrong and right passwords, the
# beeps, the alarm, a resize, the owner label, and idling without wake-ups.

case_notice_wrong_right() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  expect_notice
  [[ $(pane_flag cursor_flag) == 1 ]] || fail "the cursor is hidden at the prompt"
  type_text "$WRONG"
  wait_for "the cursor to move with the hidden entry" cursor_after "$WRONG"
  keep_screen
  [[ $(row "$ENTRY_ROW") == "$(pad "")" ]] || fail "the entry is visible: '$(row "$ENTRY_ROW")'"
  press Enter
  wait_for "a fresh notice screen" cursor_after ""
  expect_notice
  type_text "$PASSWORD"
  keep_screen
  press Enter
  expect_status 0 "the right password"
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
  wait_for "a fresh notice screen" cursor_after ""
  sleep 0.5
  type_text "$PASSWORD"
  press Enter
  expect_status 0 "the right password"
  wait_for_shell
  local bells
  bells=$(tr -cd '\a' < "$RUN/raw" | wc -c)
  ((bells == 2)) || fail "$bells BEL bytes for two tones"
  # A BEL inside a control sequence would break it: each stands between sequences.
  ! LC_ALL=C grep -qaP '\x1b(\[[0-?]*[ -/]*)?\x07' "$RUN/raw" || fail "a BEL inside an escape sequence"
}

alarm_shown() { row_starts 1 "INTRUDER!  HELP!" && row_starts 3 "SOMEONE CALL 911!"; }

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
  wait_for "the alarm screen" alarm_shown
  local shown_ms=$(((${EPOCHREALTIME/./} - start) / 1000))
  # A key typed during the alarm waits unread; the waits for the tones must
  # still sleep, not spin on it.
  type_text "x"
  local cpu_before
  cpu_before=$(cpu_ticks)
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
  wait_for_end -t 30
  local status ms
  status=$(cat "$RUN/status")
  ms=$((($(cat "$RUN/ended") - start) / 1000))
  # The alarm starts once the fifth password's hash check is done.
  echo "five wrong passwords: alarm seen after $shown_ms ms, exit $status after $ms ms"
  [[ $status == 1 ]] || fail "the alarm ended with status $status"
  # 51 tones of 0.2472 s; the bounds allow for a busy machine.
  ((ms > 12600 && ms < 14500)) || fail "the alarm took $ms ms, not about 12 600"
  expect_terminal_as_before
  expect_no_secret
}

case_resize() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  type_text "${PASSWORD:0:4}"
  wait_for "the first keys" cursor_after "${PASSWORD:0:4}"
  "${T[@]}" resize-window -t "$PANE" -x 100 -y 30
  wait_for "the larger terminal" screen_rows 30
  wait_for "the redrawn notice screen" row_starts 6 "This is a password protect"
  [[ $(row 6 | cut -c81-) == "$(printf '%20s' '')" ]] || fail "the right of a larger terminal is not blank"
  # Too small for the lock: the request alone, and what is typed waits.
  "${T[@]}" resize-window -t "$PANE" -x 60 -y 20
  wait_for "the smaller terminal" screen_rows 20
  wait_for "the request for a larger terminal" row_starts 1 "Locked. Make this terminal at least 80 x 24 to see the lock."
  [[ $(screen | grep -c '[^ ]') == 1 ]] || fail "more than the request is shown in a small terminal"
  type_text "${PASSWORD:4}"
  sleep 0.2
  running "$PID" || fail "the lock ended in a small terminal"
  "${T[@]}" resize-window -t "$PANE" -x 80 -y 25
  wait_for "the terminal back at 80 x 25" screen_rows 25
  wait_for "the cursor after all keys" cursor_after "$PASSWORD"
  expect_notice
  press Enter
  expect_status 0 "keys typed across resizes"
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
  wait_for "the next notice screen" cursor_after ""
  sleep 0.6
  before=$(voluntary_switches)
  sleep 1
  after=$(voluntary_switches)
  echo "after a tone: $((after - before)) context switches in 1 s"
  ((after - before <= 1)) || fail "$((after - before)) context switches in 1 s after the tone"
  kill -TERM "$PID"
}

case_utf8_owner() {
  make_settings 'Café ♥'
  PANE_LANG=C.UTF-8 start_lock --sound off
  wait_for_prompt
  expect_notice 'Café ♥'
  press Escape
  kill -TERM "$PID"
  wait_for_end
  start_lock --sound off  # LANG=C: ASCII only
  wait_for_prompt
  expect_notice 'Caf? ?'
  kill -TERM "$PID"
}
