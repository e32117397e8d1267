# The settings: the first run, which chooses the password at the lock, and
# every refusal to start.

case_first_run() {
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
  type_text "a,b"
  press Enter
  wait_for "the second question" on_screen "Type it again: "
  type_text "a,b"
  press Enter
  wait_for "the question whether to keep it" on_screen_text "Keep this password? [y/N]"
  on_screen 'must be typed between double quotes' || fail "no hint about the quotes"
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
  # Two different answers change nothing.
  local saved
  saved=$(cat "$CONF")
  RUN=$WORK/mismatch
  PANE=e2e:$("${T[@]}" new-window -d -P -F '#{window_index}' \
    "$(printf '%q ' "$SENTRIK" --config "$CONF" --set-password); echo \$? > $(printf %q "$WORK/mismatch-status"); sleep 100")
  wait_for "the question" on_screen "New lock password: "
  type_text "first"
  press Enter
  wait_for "the second question" on_screen "Type it again: "
  type_text "second"
  press Enter
  wait_for "the refusal" test -s "$WORK/mismatch-status"
  [[ $(cat "$WORK/mismatch-status") == 2 ]] || fail "differing passwords gave $(cat "$WORK/mismatch-status")"
  on_screen "the two passwords differ" || fail "no message for differing passwords"
  [[ $(cat "$CONF") == "$saved" ]] || fail "differing passwords changed the settings file"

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

# Each refusal: status 2, its message, and not one escape sequence written.
case_refusals() {
  make_settings
  local good=$WORK/good.conf
  cp "$CONF" "$good"
  refused_in_terminal() {  # NAME MESSAGE [SIZE] -- ARGS
    local name=$1 message=$2
    shift 2
    start_lock "$@"
    expect_status 2 "$name"
    wait_for_shell
    grep -qF -- "$message" "$RUN/raw" && grep -q "^sentrik: " "$RUN/raw" || fail "$name: no message '$message'"
    ! grep -q $'\x1b' "$RUN/raw" || fail "$name: the terminal was written to: $(od -c "$RUN/raw" | head -5)"
    cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "$name: the line settings changed"
  }

  printf 'owner = A\nthis is not a setting\n' > "$CONF"
  chmod 600 "$CONF"
  refused_in_terminal "malformed" "the settings file $CONF is malformed on line 2"

  printf 'owner = A\npassword = hunter2\n' > "$CONF"
  refused_in_terminal "clear password" "is not an Argon2id hash string"

  printf 'owner = %s\n' "$(printf '%056d' 0)" > "$CONF"
  cat "$good" | grep password >> "$CONF"
  refused_in_terminal "long owner" "56 characters long"

  cp "$good" "$CONF"
  chmod 666 "$CONF"
  refused_in_terminal "unsafe mode" "fix it with: chmod 600 $CONF"
  chmod 600 "$CONF"

  refused_in_terminal "sound" "--sound console: the terminal is not a Linux virtual console" --sound console
  refused_in_terminal "usage" "unknown argument '--lock-now'" --lock-now

  # A file that exists but sets no password is no first run.
  printf '# Sentrik settings\n' > "$CONF"
  refused_in_terminal "only a comment" "the settings file $CONF sets no password; choose the lock password with: sentrik --config $CONF --set-password"
  [[ $(cat "$CONF") == "# Sentrik settings" ]] || fail "only a comment: the file was changed"

  # A hash whose cost was edited by hand would make every check endless.
  local hash
  hash=$(grep '^password = ' "$good")
  { echo "${hash/t=2,/t=4294967295,}"; } > "$CONF"
  refused_in_terminal "endless passes" "t=4294967295 passes; at most 10 are allowed"
  { echo "${hash/m=65536,/m=2147483647,}"; } > "$CONF"
  refused_in_terminal "huge memory" "m=2147483647 KiB of memory"

  printf 'owner = A\n# two\n\npass\0word = x\n' > "$CONF"
  refused_in_terminal "NUL byte" "is malformed on line 4: it holds a NUL byte"

  # The recording never overwrites the settings, nor any file but a recording.
  cp "$good" "$CONF"
  refused_in_terminal "sound file is the settings" "--sound-file $CONF is the settings file" --sound off --sound-file "$CONF"
  cmp -s "$CONF" "$good" || fail "the settings file was changed by --sound-file"
  echo "my notes" > "$WORK/notes.wav"
  refused_in_terminal "sound file is another file" "$WORK/notes.wav exists and is not a recording made by sentrik" --sound off --sound-file "$WORK/notes.wav"
  [[ $(cat "$WORK/notes.wav") == "my notes" ]] || fail "another file was overwritten by --sound-file"

  LOCK_ENV="SENTRIK_CONFIG=" NO_CONFIG=1 refused_in_terminal "empty SENTRIK_CONFIG" "SENTRIK_CONFIG is set but empty"
  mkdir -p "$WORK/folder.conf"
  LOCK_ENV="SENTRIK_CONFIG=$WORK/folder.conf" NO_CONFIG=1 refused_in_terminal "SENTRIK_CONFIG a folder" "is not a regular file; point SENTRIK_CONFIG at a settings file"

  SIZE=79x25 refused_in_terminal "narrow" "the terminal is 79 x 25; the lock needs at least 80 x 24"
  SIZE=80x23 refused_in_terminal "short" "the terminal is 80 x 23; the lock needs at least 80 x 24"

  # Without a terminal.
  local out
  out=$("$SENTRIK" --config "$CONF" < /dev/null 2>&1 >/dev/null) && fail "no terminal: status 0"
  [[ $out == "sentrik: standard input is not a terminal; there is nothing to lock" ]] ||
    fail "no terminal: '$out'"
  printf 'owner = A\n' > "$WORK/nopass.conf"
  chmod 600 "$WORK/nopass.conf"
  local status=0
  out=$("$SENTRIK" --config "$WORK/nopass.conf" < /dev/null 2>&1) || status=$?
  [[ $status == 2 && $out == *"sets no password; choose the lock password with: sentrik --config $WORK/nopass.conf --set-password" ]] ||
    fail "no password: status $status, '$out'"
  status=0
  out=$("$SENTRIK" --config "$WORK/missing.conf" < /dev/null 2>&1) || status=$?
  [[ $status == 2 && $out == *"there is no settings file $WORK/missing.conf; choose the lock password with: sentrik --config $WORK/missing.conf --set-password" ]] ||
    fail "missing file: status $status, '$out'"
  status=0
  out=$(printf '"quoted\n' | "$SENTRIK" --config "$WORK/nopass.conf" --set-password 2>&1) || status=$?
  [[ $status == 2 && $out == *"could never unlock: it starts with a double quote"* ]] ||
    fail "unmatchable password: status $status, '$out'"
  [[ $(cat "$WORK/nopass.conf") == "owner = A" ]] || fail "a refused password changed the file"
}
