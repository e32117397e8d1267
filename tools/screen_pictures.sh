#!/usr/bin/env bash
# Takes the README's pictures of what a user sees, from sentrik in a real
# terminal: an 80 x 25 xterm under an Xvfb of its own, typed at with xdotool
# and dumped with xwd, each picture turned into a PNG by netpbm (xwdtopnm,
# pnmtopng), as tools/machine_picture.sh does.
#   first_run.png      what a plain sentrik asks when there are no settings
#   notice_screen.png  the notice screen, waiting for the password
#   alarm_screen.png   the intruder alarm, after five wrong passwords
# The settings are the run's own, in a temporary HOME, for the owner
# "Ann Example"; the sound is off. Takes a few seconds.
# Needs Xvfb, xterm, xdotool, xwd, netpbm and the DejaVu Sans Mono font
# (Debian: xvfb xterm xdotool x11-apps netpbm fonts-dejavu-core, all in
# .ci/packages for the test screen_pictures that runs this).
# Usage: tools/screen_pictures.sh [PROGRAM [FOLDER]]
#        (default build/sentrik; the PNGs go to docs/)
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
root=$(realpath "$(dirname "$0")/..")
program=$(realpath "${1:-$root/build/sentrik}")
out=$(realpath -m "${2:-$root/docs}")
[[ -x $program ]] || { echo "screen_pictures.sh: no program at $program" >&2; exit 2; }

work=$(mktemp -d -t sentrik-pictures.XXXXXX)
xvfb=
terminal=
window=
cleanup() {
  [[ -z $terminal ]] || kill "$terminal" 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The user's own settings and a PATH on which the program is plain sentrik.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME" "$work/bin"
ln -s "$program" "$work/bin/sentrik"
export PATH=$work/bin:$PATH
unset SENTRIK_CONFIG TMUX
# The same screens whatever the caller's locale.
export LC_ALL=C.UTF-8

# An X server of our own; it names its display once it is ready. -noreset:
# it would reset when one xterm closes, and refuse the next during the reset.
# The waits allow for a loaded 2-core machine.
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset > "$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 600); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "screen_pictures.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 3; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

fail() { echo "screen_pictures.sh: $*" >&2; exit 3; }

# Starts an xterm that runs COMMAND..., logging what it is sent to
# $work/NAME.log so that we can wait on the screen's text.
start_terminal() {  # NAME COMMAND...
  local name=$1
  shift
  : > "$work/$name.log"
  xterm -T "sentrik-$name" -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 11 -bg black -fg gray90 \
    +sb -bw 0 -l -lf "$work/$name.log" -e "$@" &
  terminal=$!
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "^sentrik-$name\$" 2>/dev/null | sed -n 1p) && [[ -n $window ]] && break
    sleep 0.05
  done
  [[ -n $window ]] || fail "the xterm for $name did not show"
  # No window manager: the keyboard goes to the window under the pointer.
  xdotool mousemove --window "$window" 100 100
}

# Waits until TEXT has been sent to the terminal COUNT times (once unless
# told).
wait_for() {  # NAME TEXT [COUNT]
  local name=$1 text=$2 count=${3:-1}
  for _ in $(seq 600); do
    (($(grep -oF -- "$text" "$work/$name.log" | wc -l) >= count)) && return
    sleep 0.05
  done
  fail "'$text' did not come on the screen of $name"
}

type_line() { xdotool type --delay 20 -- "$1"; xdotool key Return; }

# The window as xterm has drawn it: taken once two dumps in a row agree and
# show more than black.
picture() {  # NAME
  local previous=$work/previous.ppm current=$work/current.ppm
  rm -f "$previous"
  for _ in $(seq 50); do
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null > "$current"
    if cmp -s "$previous" "$current" && (($(pamsumm -brief -max "$current") > 0)); then
      pnmtopng -compression 9 "$current" > "$out/$1.png"
      echo "$out/$1.png"
      return
    fi
    mv "$current" "$previous"
    sleep 0.1
  done
  fail "the screen of $1 did not settle"
}

stop_terminal() {
  kill "$terminal" 2>/dev/null || true
  wait "$terminal" 2>/dev/null || true
  terminal=
}

mkdir -p "$out"

# The first run: no settings file, so sentrik asks for the password.
start_terminal first_run env PS1='$ ' bash --norc --noprofile -i
wait_for first_run '$ '
type_line sentrik
wait_for first_run 'New lock password: '
type_line 'an example password'
wait_for first_run 'Type it again: '
picture first_run
stop_terminal

printf 'the right one\n' | sentrik --set-password >/dev/null 2>&1
sentrik --set-owner 'Ann Example' >/dev/null 2>&1

# The notice screen, and the alarm after five wrong passwords.
start_terminal lock sentrik --sound off
wait_for lock '(P)'
picture notice_screen
for attempt in 1 2 3 4 5; do type_line "wrong $attempt"; done
# The first warnings follow the notice; every later cycle clears the screen
# first, as the alarm shows for most of its 12.6 s.
wait_for lock 'INTRUDER!' 2
picture alarm_screen
stop_terminal
