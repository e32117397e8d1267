# The lock at work: the notice screen, wrong and right passwords, the
# beeps, the alarm, a resize, the owner label, and idling without wake-ups.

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
