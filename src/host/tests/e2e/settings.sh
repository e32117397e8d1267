# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# The settings: the first run, which chooses the password at the lock, and
# every refusal to start.

case_first_run() {
  # Only a command typed at a shell's prompt asks (see passer_by_test.cpp).
  local AT_THE_PROMPT=1
  # An empty password is refused at once, before it is asked for again.
  start_lock --sound off
  wait_for "the first-run question" on_screen "New lock password: "
  press Enter
  expect_status 2 "an empty first password"
  grep -q "^sentrik: an empty password is refused: Enter alone would unlock; nothing was changed" "$RUN/raw" ||
    fail "no refusal of the empty password"
  ! on_screen "Type it again" || fail "the empty password was asked for twice"
  [[ ! -e $CONF ]] || fail "an empty password made a settings file"

  # A password that must be quoted is kept only once the owner said yes.
  start_lock --sound off
  wait_for "the first-run question" on_screen "New lock password: "
  type_text " a, b"
  press Enter
  wait_for "the second question" on_screen "Type it again: "
  type_text " a, b"
  press Enter
  wait_for "the question whether to keep it" on_screen_text "Keep this password? [y/N]"
  # One line that says how, with an example that is not the password.
  on_screen_text 'sentrik: for its leading blank or comma, type it at the lock as "<password>"' ||
    fail "no hint about the quotes"
  local after_hint
  after_hint=$(screen | grep -A1 '^sentrik: for its' | tail -n 1)
  [[ $after_hint == "Keep this password? [y/N]"* ]] || fail "the hint goes on: '$after_hint'"
  ! on_screen_text "a, b" || fail "the hint shows what looks like the password"
  type_text "n"
  press Enter
  wait_for "the first question again" on_screen_times 2 "New lock password: "
  [[ ! -e $CONF ]] || fail "a password that was not kept made a settings file"
  type_text "$PASSWORD"
  press Enter
  wait_for "the second question again" on_screen_times 2 "Type it again: "
  type_text "$PASSWORD"
  press Enter
  wait_for_prompt
  expect_notice "$(id -un)"
  type_text "$PASSWORD"
  press Enter
  expect_status 0 "the first run"
  [[ $(stat -c %a "$CONF") == 600 ]] || fail "the new settings file has mode $(stat -c %a "$CONF")"
  grep -q '^password = \$argon2id\$' "$CONF" || fail "no hash in the new settings file"
  expect_no_secret
  # Two different answers ask again; three times, and nothing is changed.
  local saved try
  saved=$(cat "$CONF")
  set_password_window mismatch
  for try in 1 2 3; do
    wait_for "question $try" on_screen_times "$try" "New lock password: "
    type_text "first"
    press Enter
    wait_for "the second question, try $try" on_screen_times "$try" "Type it again: "
    type_text "second"
    press Enter
  done
  wait_for "the refusal" test -s "$WORK/mismatch-status"
  [[ $(cat "$WORK/mismatch-status") == 2 ]] || fail "differing passwords gave $(cat "$WORK/mismatch-status")"
  on_screen_times 2 "sentrik: the two passwords differ; try again." || fail "no word that they differ"
  on_screen_text "sentrik: the two passwords differed 3 times; nothing was changed" || fail "no refusal after 3"
  [[ $(cat "$CONF") == "$saved" ]] || fail "differing passwords changed the settings file"
  # A slip once, then the same twice: that one is kept.
  set_password_window slip
  wait_for "the question" on_screen "New lock password: "
  type_text "first"
  press Enter
  wait_for "the second question" on_screen "Type it again: "
  type_text "frist"
  press Enter
  wait_for "the question again" on_screen_times 2 "New lock password: "
  type_text "$WRONG"
  press Enter
  wait_for "the second question again" on_screen_times 2 "Type it again: "
  type_text "$WRONG"
  press Enter
  wait_for "the end" test -s "$WORK/slip-status"
  [[ $(cat "$WORK/slip-status") == 0 ]] || fail "a slip, then the same twice, gave $(cat "$WORK/slip-status")"
  [[ $(cat "$CONF") != "$saved" ]] || fail "the password typed the same twice was not kept"
  printf '%s\n' "$saved" > "$CONF"

  # Only the owner of the terminal chooses the first password there.
  if [[ $(id -u) == 0 ]]; then
    CONF=$WORK/theirs.conf HOLD_START=1 start_lock --sound off
    chown 65534 "$("${T[@]}" display -p -t "$PANE" '#{pane_tty}')"
    go
    expect_status 2 "another user's terminal"
    grep -q "there is no settings file $WORK/theirs.conf" "$RUN/raw" || fail "another user's terminal: no refusal"
    [[ ! -e $WORK/theirs.conf ]] || fail "a password was chosen on another user's terminal"
  else
    echo "skipped: a terminal of another user needs root to make"
  fi
}

# Each refusal: status 2, its message, not one escape sequence written, and
# nothing changed: not the line settings, not the settings file, not the
# other files given.
case_refusals() {
  make_settings
  local good hash
  good=$(cat "$CONF")  # as text for printf %b, so that a row stays one line
  good=${good//\\/\\\\}
  good=${good//$'\n'/'\n'}
  hash=$(grep '^password = ' "$CONF")
  echo "my notes" > "$WORK/notes.wav"
  mkdir -p "$WORK/folder.conf"
  # A FIFO as the settings file would hold an open until a writer came:
  # each command refuses it at once instead (the harness's time limit ends
  # one that waits).
  mkfifo "$WORK/fifo.conf"
  printf 'owner = A\n' > "$WORK/nopass.conf"
  chmod 600 "$WORK/nopass.conf"
  # Each row: its name, the settings file's mode and text (printf %b), the
  # terminal's size (80x25 if empty), where the program is told of the
  # settings (--config CONF if empty, else SENTRIK_CONFIG=...) or a limit of
  # its memory (memory=KIB), the message, and the arguments after the
  # settings.
  run_rows refused_in_terminal \
    "malformed|600|owner = A\nthis is not a setting\n|||the settings file $CONF is malformed on line 2" \
    "clear password|600|owner = A\npassword = hunter2\n|||is not an Argon2id hash string" \
    "long owner|600|owner = $(printf '%056d' 0)\n$hash\n|||56 characters long" \
    "unsafe mode|666|$good\n|||fix it with: chmod 600 $CONF" \
    "sound|600|$good\n|||--sound console: the terminal is not a Linux virtual console|--sound|console" \
    "usage|600|$good\n|||unknown argument '--lock-now'|--lock-now" \
    "only a comment|600|# Sentrik settings\n|||the settings file $CONF sets no password; choose the lock password with: sentrik --config $CONF --set-password" \
    "endless passes|600|${hash/t=2,/t=4294967295,}\n|||t=4294967295 passes; at most 10 are allowed" \
    "huge memory|600|${hash/m=65536,/m=2147483647,}\n|||m=2147483647 KiB of memory" \
    "too little memory to check|600|$good\n||memory=40000|cannot be checked here: its hash could not be computed" \
    "NUL byte|600|owner = A\n# two\n\npass\0word = x\n|||is malformed on line 4: it holds a NUL byte" \
    "sound file is the settings|600|$good\n|||--sound-file $CONF is the settings file|--sound|off|--sound-file|$CONF" \
    "sound file is another file|600|$good\n|||$WORK/notes.wav exists and is not a recording made by sentrik|--sound|off|--sound-file|$WORK/notes.wav" \
    "empty SENTRIK_CONFIG|600|$good\n||SENTRIK_CONFIG=|SENTRIK_CONFIG is set but empty" \
    "SENTRIK_CONFIG a folder|600|$good\n||SENTRIK_CONFIG=$WORK/folder.conf|is a folder, not a regular file; point SENTRIK_CONFIG at a settings file" \
    "FIFO, a plain lock|600|$good\n||SENTRIK_CONFIG=$WORK/fifo.conf|$WORK/fifo.conf is a FIFO (named pipe), not a regular file; point SENTRIK_CONFIG at a settings file" \
    "narrow|600|$good\n|79x25||the terminal is 79 x 25; the lock needs at least 80 x 24" \
    "short|600|$good\n|80x23||the terminal is 80 x 23; the lock needs at least 80 x 24"

  # Without a terminal. Each row: its name, the input (none if empty), the
  # settings file, the output expected (a pattern), and more arguments.
  printf '%b\n' "$good" > "$CONF"
  local fifo="*the settings file $WORK/fifo.conf is a FIFO (named pipe), not a regular file; give --config a settings file"
  run_rows refused_without_terminal \
    "FIFO, a plain lock||$WORK/fifo.conf|$fifo" \
    "FIFO, --set-password|pw\npw\n|$WORK/fifo.conf|$fifo|--set-password" \
    "FIFO, --set-owner||$WORK/fifo.conf|$fifo|--set-owner|Bo"
  run_rows refused_without_terminal \
    "no terminal||$CONF|sentrik: standard input is not a terminal; there is nothing to lock" \
    "no password||$WORK/nopass.conf|*sets no password; choose the lock password with: sentrik --config $WORK/nopass.conf --set-password" \
    "missing file||$WORK/missing.conf|*there is no settings file $WORK/missing.conf; choose the lock password with: sentrik --config $WORK/missing.conf --set-password" \
    "unmatchable password|\"quoted\n|$WORK/nopass.conf|*could never unlock: it starts with a double quote*|--set-password"
}

set_password_window() {  # NAME: --set-password in a window of its own; its status in WORK/NAME-status
  RUN=$WORK/$1
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' "$SENTRIK" --config "$CONF" --set-password); echo \$? > $(printf %q "$WORK/$1-status"); sleep 100")
}

given_files() {  # the mode and checksum of every file a refusal must leave alone
  local file
  for file in "$CONF" "$WORK/notes.wav" "$WORK/nopass.conf" "$WORK/missing.conf"; do
    if [[ -e $file ]]; then
      echo "$file: $(stat -c %a "$file") $(cksum < "$file")"
    else
      echo "$file: none"
    fi
  done
}

expect_given_files() {  # BEFORE: as given_files printed before the refusal
  local after
  after=$(given_files)
  [[ $after == "$1" ]] || fail "a file was changed: $(diff <(echo "$1") <(echo "$after") | grep '^>' | cut -c3-)"
}

refused_in_terminal() {  # NAME MODE TEXT SIZE CONFIG MESSAGE [ARGS...]
  local mode=$2 text=$3 size=$4 config=$5 message=$6
  shift 6
  printf '%b' "$text" > "$CONF"
  chmod "$mode" "$CONF"
  local before
  before=$(given_files)
  if [[ $config == memory=* ]]; then
    # AddressSanitizer reserves terabytes of address space at start, which
    # no limit of the kind leaves room for.
    if grep -q libasan <<<"$(ldd "$SENTRIK")"; then
      echo "skipped: a limit of the address space stops a sanitized program before it starts"
      return 0
    fi
    SIZE=$size MEMORY_KIB=${config#memory=} start_lock "$@"
  else
    SIZE=$size LOCK_ENV=$config NO_CONFIG=${config:+1} start_lock "$@"
  fi
  expect_status 2 "the refusal"
  wait_for_shell
  grep -qF -- "$message" "$RUN/raw" && grep -q "^sentrik: " "$RUN/raw" || fail "no message '$message'"
  ! grep -q $'\x1b' "$RUN/raw" || fail "the terminal was written to: $(od -c "$RUN/raw" | sed -n 1,5p)"
  cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "the line settings changed"
  expect_given_files "$before"
}

refused_without_terminal() {  # NAME INPUT SETTINGS OUTPUT [ARGS...]
  local input=$2 settings=$3 pattern=$4
  shift 4
  local before status=0 out
  before=$(given_files)
  if [[ -n $input ]]; then
    out=$(printf '%b' "$input" | "$SENTRIK" --config "$settings" "$@" 2>&1) || status=$?
  else
    out=$("$SENTRIK" --config "$settings" "$@" < /dev/null 2>&1) || status=$?
  fi
  # shellcheck disable=SC2053  # the expected output is a pattern
  [[ $status == 2 && $out == $pattern ]] || fail "status $status, '$out'"
  expect_given_files "$before"
}

# Under a limit of the address space (ulimit -v) near what a check of the
# password takes: below what the refusal names, the lock refuses before the
# screen (--until-match too, its message kept until a key: root's password
# here, locked, cannot stand in); from it on, what starts opens with the
# right password, after a wrong one (its beep's ticks beside the check).
case_address_space() {
  if grep -q libasan <<<"$(ldd "$SENTRIK")"; then
    echo "skipped: a limit of the address space stops a sanitized program before it starts"
    return 0
  fi
  make_settings
  local needed limit until_match
  for until_match in "" --until-match; do
    needed=
    for limit in 80000 needed-4096 needed-1 needed needed+1024 needed+8192; do
      [[ -n $needed ]] || [[ $limit != needed* ]] || fail "no need found"
      limit=$((limit))
      MEMORY_KIB=$limit start_lock --sound off ${until_match:+"$until_match"}
      if [[ -z $needed ]] || ((limit < needed)); then
        wait_for "the refusal at ulimit -v $limit" grep -q 'allow at least that with: ulimit -v [0-9]*' "$RUN/raw"
        if [[ -n $until_match ]]; then
          wait_for "the refusal kept until a key" grep -qF "press a key to go on" "$RUN/raw"
          press x
        fi
        expect_status 2 "${until_match:-the lock} at ulimit -v $limit${needed:+, below $needed}"
        ! grep -q $'\x1b' "$RUN/raw" || fail "at ulimit -v $limit: the terminal was written to"
        if [[ -z $needed ]]; then
          needed=$(grep -o 'allow at least that with: ulimit -v [0-9]*' "$RUN/raw" | grep -o '[0-9]*$')
          ((needed > 80000 && needed < 400000)) || fail "an unlikely need: $needed KiB"
        else
          grep -qF "is too small for the lock: it needs $needed KiB" "$RUN/raw" ||
            fail "at ulimit -v $limit: no refusal naming $needed KiB: $(cat "$RUN/raw")"
        fi
        continue
      fi
      wait_for_prompt
      type_text "$WRONG"
      press Enter
      sleep 0.3
      wait_for "the wrong password's fresh prompt" cursor_after ""
      type_text "$PASSWORD"
      press Enter
      expect_status 0 "${until_match:-the lock} at ulimit -v $limit (it needs $needed)"
    done
  done
}
