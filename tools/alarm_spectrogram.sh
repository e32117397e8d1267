#!/usr/bin/env bash
# Records a run of five wrong passwords and draws its spectrogram to
# docs/alarm.png, the README's picture of how the alarm sounds: four short
# beeps, then one unbroken 800 Hz line for 12.6 s.
# Usage: tools/alarm_spectrogram.sh [PROGRAM]   (default build/sentrik)
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/sentrik}")
work=$(mktemp -d)
socket="sentrik-spectrogram-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'the right one\n' | "$program" --config "$work/sentrik.conf" --set-password >/dev/null 2>&1
tmux -L "$socket" new-session -d -x 80 -y 25 \
  "'$program' --config '$work/sentrik.conf' --sound off --sound-file '$work/rec.wav'; tmux -L '$socket' wait-for -S ended"
sleep 1
for attempt in 1 2 3 4 5; do
  tmux -L "$socket" send-keys -l "wrong $attempt"
  tmux -L "$socket" send-keys Enter
  sleep 0.6  # the beep ends before the next try
done
tmux -L "$socket" wait-for ended

mkdir -p docs
sox "$work/rec.wav" -n rate 6k spectrogram -x 1000 -y 300 -z 80 \
  -t "sentrik: five wrong passwords" -c "tools/alarm_spectrogram.sh" -o docs/alarm.png
echo "docs/alarm.png: $(soxi -D "$work/rec.wav") s recorded"
