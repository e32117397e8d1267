# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# Keys: the ones that break or stop other programs, random bytes, and keys
# as terminals send them.

case_break_keys() {
  make_settings
  start_lock --sound off
  wait_for_prompt
  # The keys that end, stop or quit a job at a shell, then Enter: an empty
  # entry, which opens nothing.
  press C-c C-z "C-\\" C-d Enter
  # Ctrl+S would stop the lock's output, were the terminal's flow control on.
  press C-s
  type_text "ab"
  wait_for "the keys typed after Ctrl+S on the screen" cursor_after "ab"
  press C-q Escape
  wait_for "Esc to empty the line" cursor_after ""
  sleep 0.2  # past the escape delay: the next key is one of its own
  press C-c C-z 'C-\' C-d C-s C-q Escape F1 F12 Up Left Home End PageUp PageDown IC DC Tab
  # A burst of random bytes, every one but CR (Enter) and LF.
  local hex
  hex=$(head -c 600 /dev/urandom | od -An -tx1 | tr -s ' \n' '\n' | grep -vE '^(0d|0a|)$' | tr '\n' ' ')
  # shellcheck disable=SC2086
  press -H $hex
  wait_for "the burst's printable keys to reach the line" ! cursor_after ""
  sleep 0.5
  running "$PID" || fail "the keys ended the lock"
  [[ ! -e $RUN/status ]] || fail "the keys ended the lock with status $(cat "$RUN/status")"
  [[ $(row "$PROMPT_ROW") == "$(pad "${NOTICE[-1]}")" ]] || fail "the keys changed the notice screen"
  # Esc empties the line, whatever the burst left in it; then the password.
  press Escape
  sleep 0.1
  type_text "$PASSWORD"
  press Enter
  expect_status 0 "the password after the keys"
  expect_terminal_as_before
}

# Keys as terminals send them, each row a lock of its own: what the row
# shows, how the bytes are typed (at the prompt; "slow": a byte every 30 ms,
# as over a slow line; "fast": a byte every 10 ms, as typed quickly; "keys":
# tmux's names of keys, which tmux turns into bytes; "ahead": before the lock
# takes the terminal), the password, the bytes in hex ("-" a pause longer than
# the wait for a lone Esc, "=" one longer than the wait for a sequence's
# end), and what follows: "unlocked" (status 0), or "refused" (the entry did
# not match: the beep's BEL, a fresh notice screen, the lock still running).
# The pane's locale is C, whose characters are not UTF-8.
case_typed_keys() {
  run_rows typed_keys_row \
    "Alt+x does nothing|prompt|x|61 62 1b 78 0d|refused" \
    "Esc, then a key typed quickly, is Esc and the key|fast|x|61 62 1b 78 0d|unlocked" \
    "Esc alone empties the line|prompt|x|61 62 1b - 78 0d|unlocked" \
    "F13 (Shift+F3 on some terminals) is swallowed whole|prompt|[25~|61 62 1b 5b 32 35 7e 0d|refused" \
    "a key no terminal has is swallowed whole|prompt|[99~|61 62 1b 5b 39 39 7e 0d|refused" \
    "a CSI u key is swallowed whole|prompt|[97;5u|61 62 1b 5b 39 37 3b 35 75 0d|refused" \
    "focus-in is swallowed whole|prompt|[I|61 62 1b 5b 49 0d|refused" \
    "keypad Enter ends the line|prompt|ab|61 62 1b 4f 4d|unlocked" \
    "keypad Enter under tmux (LF) ends the line|keys|ab|a b KPEnter|unlocked" \
    "Ctrl+J ends the line|keys|ab|a b C-j|unlocked" \
    "keypad digits, point and operators are their characters|prompt|1+5.9*-/0=|1b 4f 71 1b 4f 6b 1b 4f 75 1b 4f 6e 1b 4f 79 1b 4f 6a 1b 4f 6d 1b 4f 6f 1b 4f 70 1b 4f 58 1b 4f 4d|unlocked" \
    "Left (CSI D) erases|prompt|ab|61 62 63 1b 5b 44 0d|unlocked" \
    "Left over a slow line erases|slow|ab|61 62 63 1b 5b 44 0d|unlocked" \
    "Ctrl+Left and keypad Enter over a slow line|slow|ab|61 62 1b 5b 31 3b 35 44 1b 4f 4d|unlocked" \
    "8-bit CSI Left (9B D) erases|prompt|ab|61 62 63 9b 44 0d|unlocked" \
    "8-bit SS3 keypad Enter (8F M) ends the line|prompt|ab|61 62 8f 4d|unlocked" \
    "a key's sequence cut off holds the keys after it a second at most|prompt|ab|1b 5b 31 = 61 62 0d|unlocked" \
    "Enter typed before the lock took the terminal ends the line|ahead|ab|61 62 0d|unlocked"
}

ended_or_at_prompt() { [[ -e $RUN/status ]] || at_prompt; }

typed_keys_row() {  # WHAT HOW PASSWORD BYTES EXPECT
  local how=$2 bytes=$4 expect=$5
  CONF=$WORK/typed$ROW.conf
  PASSWORD=$3 make_settings
  if [[ $how == ahead ]]; then
    TYPED_AHEAD=$bytes start_lock --sound bell
  else
    start_lock --sound bell
    wait_for_prompt
    local token burst=()
    for token in $bytes -; do
      case $token in
        -|=)
          if ((${#burst[@]} > 0)); then
            if [[ $how == keys ]]; then press "${burst[@]}"; else press -H "${burst[@]}"; fi
          fi
          burst=()
          if [[ $token == = ]]; then sleep 1.2; else sleep 0.2; fi ;;
        *)
          case $how in
            slow) press -H "$token"; sleep 0.03 ;;
            fast) press -H "$token"; sleep 0.01 ;;
            *) burst+=("$token") ;;
          esac ;;
      esac
    done
  fi
  if [[ $expect == unlocked ]]; then
    expect_status 0 "the entry, expected to unlock,"
  else
    # A matching entry beeps too, and then ends the run.
    wait_for "the beep that ends the entry" grep -q $'\a' "$RUN/raw"
    wait_for "what follows the beep" ended_or_at_prompt
    [[ ! -e $RUN/status ]] || fail "status $(cat "$RUN/status"): the entry matched"
    expect_notice
    kill -TERM "$PID"
  fi
}
