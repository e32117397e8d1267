# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# As tmux's lock: the README's lock-command line, run by a tmux of its own.

new_lock_since() { local pid; pid=$(lock_pid); [[ $pid =~ ^[0-9]+$ && $pid != "$1" ]]; }  # PID

# The README's tmux lock-command: the lock runs in the client's terminal and
# tmux unlocks only after the right password, even after an alarm or a kill.
case_tmux_lock_command() {
  make_settings
  local inner=(tmux -L "$SOCKET-inner" -f /dev/null)
  "${inner[@]}" new-session -d -s inner "echo INNER-SHELL; exec sleep 1000"
  # The README's line, with this build's program and settings.
  local line
  line=$(grep -m1 '^set -g lock-command' "$ROOT/README.md")
  [[ $line == *"until sentrik;"* ]] || fail "no lock-command line in the README"
  printf '%s\n' "${line/until sentrik;/until $SENTRIK --config $CONF --sound off;}" > "$WORK/tmux.conf"
  "${inner[@]}" source-file "$WORK/tmux.conf"
  RUN=$WORK/outer
  "${T[@]}" new-session -d -s e2e -x 80 -y 25 "$(printf '%q ' "${inner[@]}") attach -t inner"
  SERVER_UP=1
  PANE=e2e:0
  wait_for "the inner tmux" on_screen INNER-SHELL
  "${inner[@]}" lock-client -t "$("${inner[@]}" list-clients -F '#{client_name}' | head -1)"
  wait_for_prompt
  expect_notice
  local first
  first=$(lock_pid)
  kill -TERM "$first"
  sleep 0.2
  press C-c  # between two runs of the lock
  wait_for "a new lock after the kill" new_lock_since "$first"
  wait_for_prompt
  ! on_screen INNER-SHELL || fail "tmux unlocked after a kill"
  type_text "$PASSWORD"
  press Enter
  wait_for "tmux to unlock" on_screen INNER-SHELL
  # A refusal would repeat every second, for ever: the loop ends on it.
  chmod 666 "$CONF"
  "${inner[@]}" lock-client -t "$("${inner[@]}" list-clients -F '#{client_name}' | head -1)"
  sleep 1.5
  wait_for "the loop to end on a refusal" on_screen INNER-SHELL
  [[ $(lock_pid) == none ]] || fail "the lock runs again after a refusal"
  [[ -z $(pgrep -f "until $SENTRIK") ]] || fail "the lock-command loop goes on after a refusal"
  "${inner[@]}" kill-server
}
