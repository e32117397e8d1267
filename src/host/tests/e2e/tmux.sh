# As tmux's lock: the README's lock-command line, run by a tmux of its own.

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
