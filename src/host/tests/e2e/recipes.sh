# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# The README's recipes under "Ways to use it", read from the README and run
# as they stand: `sentrik` on the PATH is this build, with the test's
# settings, in a home of the test's own.

README=$ROOT/README.md

# The Nth (default 1st) code block after the first line of the README that
# starts with LEAD, its lines as they are.
readme_block() {  # LEAD [N]
  local text
  text=$(awk -v lead="$1" -v want="${2:-1}" '
    !found && index($0, lead) == 1 { found = 1; next }
    found && /^```/ { if (inside) { if (++blocks == want) exit; inside = 0 } else inside = 1; next }
    found && inside && blocks == want - 1 { print }' "$README")
  [[ -n $text ]] || fail "the README has no code block $((${2:-1})) after '$1'"
  printf '%s\n' "$text"
}

# A home of its own and `sentrik` on the PATH: this build with the test's
# settings and no sound.
recipe_home() {
  make_settings
  HOME_DIR=$WORK/home
  BIN=$WORK/bin
  mkdir -p "$HOME_DIR" "$BIN"
  printf '#!/bin/sh\nexec %q --config %q --sound off "$@"\n' "$SENTRIK" "$CONF" > "$BIN/sentrik"
  chmod +x "$BIN/sentrik"
  RECIPE_ENV=(env -u TMUX -u STY HOME="$HOME_DIR" PATH="$BIN:$PATH" PS1='$ ' TERM=screen)
}

# The supervisor of this build's --until-match: the one whose parent is none of them.
supervisor_pid() {
  local pids pid parent
  pids=$(pgrep -f -x "$SENTRIK --config $CONF --sound off --until-match" || true)
  for pid in $pids; do
    parent=$(awk '{print $4}' /proc/"$pid"/stat 2>/dev/null) || continue
    grep -qx "$parent" <<<"$pids" || { echo "$pid"; return 0; }
  done
  return 1
}
has_supervisor() { supervisor_pid >/dev/null; }
no_sentrik() { ! pgrep -f "$SENTRIK --config $CONF" >/dev/null; }

five_wrong_then_fresh_lock() {
  local i
  for i in 1 2 3 4 5; do
    wait_for_prompt
    type_text "$WRONG$i"
    press Enter
  done
  wait_for "the alarm" ! at_prompt
  wait_for -t 30 "a fresh lock after the alarm" at_prompt
}

# GNU screen, with the README's wrapper as LOCKPRG: the lock holds through
# the alarm and a killed run, opens with the password, and a supervisor
# killed outright gives screen back.
case_gnu_screen() {
  command -v screen >/dev/null || fail "GNU screen is missing (package screen, in .ci/packages)"
  recipe_home
  SCREEN_SESSION=sentrik-e2e-$$
  local session=$SCREEN_SESSION make_wrapper export_line
  make_wrapper=$(readme_block "**Under GNU screen.**")
  export_line=$(readme_block "and the shell that starts screen exports it")
  "${RECIPE_ENV[@]}" bash -c "$make_wrapper"
  [[ -x $HOME_DIR/.local/bin/sentrik-screen-lock ]] || fail "the README's lines made no wrapper"
  export SCREENDIR=$WORK/screens
  mkdir -p "$SCREENDIR"
  chmod 700 "$SCREENDIR"
  : > "$HOME_DIR/.screenrc"
  server_up
  RUN=$WORK/screen
  mkdir -p "$RUN"
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' "${RECIPE_ENV[@]}" SCREENDIR="$SCREENDIR" bash -c \
      "$export_line; exec screen -q -S $session env PS1='\$ ' bash --norc --noprofile -i")")
  "${T[@]}" resize-window -t "$PANE" -x 80 -y 25
  stop_screen() { command screen -S "$SCREEN_SESSION" -X quit >/dev/null 2>&1 || true; }
  trap 'stop_screen; cleanup' EXIT
  wait_for "screen's shell" on_screen '^\$ '
  type_text 'echo SCREEN-SHELL'
  press Enter
  wait_for "screen's shell to answer" on_screen '^SCREEN-SHELL'

  press C-a x
  wait_for_prompt
  five_wrong_then_fresh_lock
  local supervisor runs
  supervisor=$(supervisor_pid) || fail "no supervisor of --until-match"
  runs=$(cat /proc/"$supervisor"/task/"$supervisor"/children)
  kill -KILL $runs
  wait_for "the run to end" ! running "${runs%% *}"
  wait_for -t 15 "a fresh lock after a killed run" at_prompt
  ! on_screen '^SCREEN-SHELL' || fail "screen came back with the lock's run killed"
  type_text "$PASSWORD"
  press Enter
  wait_for "screen back after the password" on_screen '^SCREEN-SHELL'
  wait_for "the lock to end" no_sentrik

  # Killed outright, the supervisor gives screen back, as the README says.
  press C-a x
  wait_for_prompt
  supervisor=$(supervisor_pid) || fail "no supervisor of --until-match"
  kill -KILL "$supervisor"
  # The orphaned run gives the terminal back as screen comes back, in
  # either order: screen is asked to draw itself again once it has.
  wait_for "the run to end with its supervisor" no_sentrik
  command screen -S "$session" -X redisplay
  wait_for "screen back after the supervisor was killed" on_screen '^SCREEN-SHELL'

  # The README's idle line, with 2 s for its 10 minutes.
  local idle
  idle=$(grep -o '`idle 600 lockscreen`' "$README" | tr -d '`') || fail "the README has no idle line for screen"
  command screen -S "$session" -X ${idle/600/2}
  wait_for -t 15 "the lock after 2 idle seconds" at_prompt
  type_text "$PASSWORD"
  press Enter
  wait_for "screen back after the password" on_screen '^SCREEN-SHELL'
  command screen -S "$session" -X idle off
}

# The profile's recipe: a login shell locks once, the login shells of tmux's
# panes do not; with `|| exit` every end but the password logs out.
case_shell_profile() {
  recipe_home
  # Debian's /etc/profile sets PATH anew: this build's sentrik goes first
  # again, as an installed one would be found.
  {
    printf 'PATH=%q:$PATH\n' "$BIN"
    readme_block "**From a shell profile.**"
  } > "$HOME_DIR/.bash_profile"
  grep -q 'sentrik --until-match || exit' "$HOME_DIR/.bash_profile" || fail "the profile recipe has no lock"
  server_up
  # A login shell in a window; its status in RUN/ended once it ends (a
  # file: on the screen it could be drawn over by a run giving back the
  # terminal after its supervisor was killed).
  login() {  # NAME [VARIABLE=VALUE]
    RUN=$WORK/$1
    mkdir -p "$RUN"
    PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
      "$(printf '%q ' "${RECIPE_ENV[@]}" ${2:+"$2"} bash --login -i); echo \$? > $(printf %q "$RUN/ended"); exec sleep 100")
    "${T[@]}" resize-window -t "$PANE" -x 80 -y 25
  }
  shell_answers() {
    type_text 'echo SHELL-$((6 * 7))'
    press Enter
    wait_for "the shell" on_screen '^SHELL-42'
  }

  login first
  wait_for_prompt
  press C-c
  type_text "$PASSWORD"
  press Enter
  # What is typed before the lock has ended is not the shell's.
  wait_for "the lock to end" no_sentrik
  shell_answers
  [[ ! -e $RUN/ended ]] || fail "the login ended after the password"

  # A pane of tmux: TMUX set, as tmux sets it; no lock.
  login pane "TMUX=/tmp/tmux-0/default,1,0"
  shell_answers
  no_sentrik || fail "a tmux pane's login shell locked"

  # Killed outright, or ended by a signal: the login ends.
  local signal supervisor
  for signal in KILL TERM; do
    login "$signal"
    wait_for_prompt
    supervisor=$(supervisor_pid) || fail "no supervisor"
    kill -s "$signal" "$supervisor"
    wait_for "the login to end after SIG$signal" test -s "$RUN/ended"
    [[ $(cat "$RUN/ended") != 0 ]] || fail "SIG$signal: the login ended with 0"
    wait_for "the run to end" no_sentrik
  done
}

# The plain shell's idle line: it logs out an idle prompt, with 1 s for its
# 10 minutes; readonly, so that it cannot be unset there.
case_idle_logout() {
  local line
  line=$(readme_block "**When idle.**")
  [[ $line == "TMOUT=600; "* ]] || fail "the README's idle line: '$line'"
  server_up
  RUN=$WORK/idle
  mkdir -p "$RUN"
  printf '%s\n' "${line/600/1}" > "$WORK/idle.rc"
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' env PS1='$ ' bash --norc --noprofile -i); echo IDLE-ENDED; exec sleep 100")
  wait_for "the shell" on_screen '^\$ '
  type_text "source $WORK/idle.rc; unset TMOUT"
  press Enter
  wait_for "the readonly refusal" on_screen 'TMOUT: cannot unset: readonly variable'
  wait_for -t 10 "the idle shell to log out" on_screen '^IDLE-ENDED'
}

# --until-match stopped (SIGSTOP) under a shell with job control: the shell
# takes its terminal back and says it is stopped; continued in the
# foreground, the lock is back and only the password ends it.
case_until_match_stopped() {
  recipe_home
  server_up
  RUN=$WORK/stopped
  mkdir -p "$RUN"
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' "${RECIPE_ENV[@]}" bash --norc --noprofile -i)")
  "${T[@]}" resize-window -t "$PANE" -x 80 -y 25
  wait_for "the shell" on_screen '^\$ '
  type_text 'sentrik --until-match; echo "STATUS=$?"'
  press Enter
  wait_for_prompt
  local supervisor
  supervisor=$(supervisor_pid) || fail "no supervisor"
  kill -STOP "$supervisor"
  wait_for "the shell to report it stopped" on_screen 'Stopped'
  # The stopped job leaves the rest of its line: fg gives its status.
  type_text 'fg; echo "STATUS=$?"'
  press Enter
  wait_for_prompt
  ! on_screen '^STATUS=' || fail "the lock ended on a stop"
  type_text "$PASSWORD"
  press Enter
  wait_for "the unlock" on_screen '^STATUS=0$'
}

# The README's tmux lines as a whole, in a tmux of their own with a client
# in this test's pane: prefix X locks, and so do idle seconds (1 for its 600).
case_tmux_lines() {
  recipe_home
  local inner=(tmux -L "sentrik-e2e-inner-$$" -f "$WORK/inner.conf")
  readme_block "**As tmux's lock.**" | sed 's/lock-after-time 600/lock-after-time 1/' > "$WORK/inner.conf"
  grep -q 'lock-after-time 1 ' "$WORK/inner.conf" || fail "the README's tmux lines set no lock-after-time 600"
  stop_inner() { "${inner[@]}" kill-server >/dev/null 2>&1 || true; }
  trap 'stop_inner; cleanup' EXIT
  server_up
  RUN=$WORK/tmux
  mkdir -p "$RUN"
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' "${RECIPE_ENV[@]}" "${inner[@]}" new-session -s inner "echo INNER-SHELL; exec sleep 1000")")
  "${T[@]}" resize-window -t "$PANE" -x 80 -y 25
  wait_for -t 15 "the lock after an idle second" at_prompt
  type_text "$PASSWORD"
  press Enter
  wait_for "tmux back after the password" on_screen '^INNER-SHELL'
  "${inner[@]}" set -g lock-after-time 0
  wait_for "the lock to end" no_sentrik
  press C-b X
  wait_for_prompt
  type_text "$PASSWORD"
  press Enter
  wait_for "tmux back after the password" on_screen '^INNER-SHELL'
}
