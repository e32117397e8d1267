# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# The settings commands' refusals, each with the cure it names, and that cure
# run as the message has it: a refusal whose command fails as told is no help.

# The text after LEAD up to the next "; " or " (" in the output OUT: the command a refusal names.
cure_in() {  # OUT LEAD
  local rest=${1#*"$2"}
  [[ $rest != "$1" ]] || return 1
  rest=${rest%%; *}
  printf '%s\n' "${rest%% (*}"
}

# Runs sentrik ARGS... with INPUT on standard input: its output in OUT, its status in STATUS.
run_sentrik() {  # INPUT ARGS...
  local input=$1
  shift
  STATUS=0
  OUT=$(printf '%b' "$input" | "$SENTRIK" "$@" 2>&1) || STATUS=$?
}

case_settings_cures() {
  # A slip in --config's folder: refused before anything, nothing made; the
  # cure named, typed as shown, makes the folder, and the same command works.
  local typo=$WORK/typo/sentrik.conf cure
  run_sentrik "$PASSWORD\n" --config "$typo" --set-password
  [[ $STATUS == 2 && $OUT == *"the folder $WORK/typo of the settings file $typo does not exist"* ]] ||
    fail "a missing folder: status $STATUS, '$OUT'"
  [[ ! -e $WORK/typo ]] || fail "a missing folder was made"
  run_sentrik "" --config "$typo" --set-owner Ann
  [[ $STATUS == 2 && ! -e $WORK/typo ]] || fail "--set-owner made a missing folder: '$OUT'"
  cure=$(cure_in "$OUT" "make it first with: ") || fail "no cure in '$OUT'"
  [[ $cure == "mkdir -p $WORK/typo" ]] || fail "the cure is '$cure'"
  bash -c "$cure"
  run_sentrik "$PASSWORD\n" --config "$typo" --set-password
  [[ $STATUS == 0 ]] || fail "after the cure: status $STATUS, '$OUT'"
  # The default place is made when missing, folders and all.
  local home=$WORK/home
  mkdir -p "$home"
  STATUS=0
  OUT=$(printf '%s\n' "$PASSWORD" | env -u SENTRIK_CONFIG -u XDG_CONFIG_HOME HOME="$home" "$SENTRIK" --set-password 2>&1) ||
    STATUS=$?
  [[ $STATUS == 0 && -f $home/.config/sentrik/sentrik.conf ]] || fail "the default place: status $STATUS, '$OUT'"

  # A folder named as the settings file: the cure names a file in it.
  mkdir -p "$WORK/folder.conf"
  run_sentrik "$PASSWORD\n" --config "$WORK/folder.conf" --set-password
  [[ $STATUS == 2 && $OUT == *"the settings file $WORK/folder.conf is a folder"* ]] || fail "a folder: '$OUT'"
  cure=$(cure_in "$OUT" "such as ") || fail "no file named in '$OUT'"
  run_sentrik "$PASSWORD\n" --config "$cure" --set-password
  [[ $STATUS == 0 && -f $WORK/folder.conf/sentrik.conf ]] || fail "the file it names: status $STATUS, '$OUT'"

  # --set-owner "" gives the greeting back to the login name.
  run_sentrik "" --config "$typo" --set-owner "Ann Smith"
  grep -qx 'owner = Ann Smith' "$typo" || fail "no owner set"
  run_sentrik "" --config "$typo" --set-owner ""
  [[ $STATUS == 0 && $OUT == *"the greeting names the login name again"* ]] || fail "--set-owner '': '$OUT'"
  ! grep -q '^owner' "$typo" || fail "an owner line is left: $(cat "$typo")"
  grep -q '^password = ' "$typo" || fail "the password went with the owner"

  # A line from a file written on Windows: the CR is named, and the cure works.
  run_sentrik "$PASSWORD\r\n" --config "$typo" --set-password
  [[ $STATUS == 2 && $OUT == *"it ends with a carriage return (CR, code 13)"* ]] || fail "a CRLF line: '$OUT'"
  cure=$(cure_in "$OUT" "for example with: ") || fail "no cure in '$OUT'"
  STATUS=0
  OUT=$(printf '%s\r\n' "$PASSWORD" | bash -c "$cure" | "$SENTRIK" --config "$typo" --set-password 2>&1) || STATUS=$?
  [[ $STATUS == 0 ]] || fail "the CR cure '$cure': status $STATUS, '$OUT'"
  run_sentrik 'a\tb\n' --config "$typo" --set-password
  [[ $OUT == *"code 9 at character 2"* ]] || fail "a tab: '$OUT'"

  # The lock too, typed at a shell's prompt (the one place that asks for a
  # first password): the folder's slip is refused before the question.
  AT_THE_PROMPT=1 CONF=$WORK/typo2/sentrik.conf start_lock --sound off
  expect_status 2 "a first run in a missing folder"
  ! on_screen "New lock password" || fail "a first run in a missing folder asked for a password"
  [[ ! -e $WORK/typo2 ]] || fail "the first run made a missing folder"
  # --set-password on a terminal, --config a folder: refused before the question.
  CONF=$WORK/folder.conf start_lock --set-password
  expect_status 2 "--set-password of a folder"
  ! on_screen "New lock password" || fail "a folder: the password was asked for"
}

# Another user's file, and one the user cannot read: run as nobody, since
# root reads any file.
case_other_users_file_cures() {
  [[ $(id -u) == 0 ]] || { echo "skipped: another user's files need root to make"; return 0; }
  command -v setpriv >/dev/null || fail "setpriv is missing (util-linux)"
  local nobody=65534 home=$WORK/nobody
  chmod 755 "$WORK"
  mkdir -p "$home"
  chown "$nobody:$nobody" "$home"
  make_settings
  chmod 644 "$CONF"
  # nobody runs a copy in the test's folder: the build's own may lie in a
  # folder only root may enter (a clone in a mode-0700 temporary folder).
  local program=$WORK/nobody-bin/sentrik
  mkdir -p "${program%/*}"
  cp "$SENTRIK" "$program"
  chmod 755 "${program%/*}" "$program"
  as_nobody() {  # INPUT ARGS...
    local input=$1
    shift
    STATUS=0
    OUT=$(printf '%b' "$input" | setpriv --reuid "$nobody" --regid "$nobody" --clear-groups \
      env -u SENTRIK_CONFIG -u XDG_CONFIG_HOME HOME="$home" "$program" "$@" 2>&1) || STATUS=$?
  }
  local own=$home/.config/sentrik/sentrik.conf cure
  # Readable, but root's: the lock refuses, and names a file of the user's own.
  as_nobody "" --config "$CONF"
  [[ $STATUS == 2 && $OUT == *"belongs to user id 0, not to you; make your own with: sentrik --config $own --set-password"* ]] ||
    fail "another user's file: status $STATUS, '$OUT'"
  cure=$(cure_in "$OUT" "make your own with: ") || fail "no cure in '$OUT'"
  read -ra words <<<"$cure"
  as_nobody "$PASSWORD\n" "${words[@]:1}"
  [[ $STATUS == 0 && -f $own ]] || fail "the cure '$cure': status $STATUS, '$OUT'"
  # Root's and unreadable: said so, and why, with the same cure.
  chmod 600 "$CONF"
  as_nobody "" --config "$CONF" --set-owner X
  [[ $STATUS == 2 && $OUT == *"cannot read the settings file $CONF: it belongs to user id 0, who alone may read it; make your own with: sentrik --config $own --set-password"* ]] ||
    fail "an unreadable file of another user: '$OUT'"
  # The user's own, made unreadable: chmod, as named.
  local mine=$home/mine.conf
  as_nobody "$PASSWORD\n" --config "$mine" --set-password
  chmod 000 "$mine"
  as_nobody "" --config "$mine"
  [[ $STATUS == 2 && $OUT == *"its mode lets not even you read it; fix it with: chmod 600 $mine"* ]] ||
    fail "an unreadable file of the user's own: '$OUT'"
  cure=$(cure_in "$OUT" "fix it with: ")
  setpriv --reuid "$nobody" --regid "$nobody" --clear-groups bash -c "$cure"
  as_nobody "" --config "$mine" --set-owner X
  [[ $STATUS == 0 ]] || fail "after '$cure': '$OUT'"
}

# --machine's refusals say what to do: not root, and no virtual console (a
# mount namespace of the test's own hides /dev/tty0 behind /dev/null, and
# /run behind a tmpfs, so that the machine's lock file is left alone).
case_machine_refusals() {
  [[ $(id -u) == 0 ]] || { echo "skipped: the refusals of --machine are tried as root and as nobody"; return 0; }
  local out status=0
  out=$(setpriv --reuid 65534 --regid 65534 --clear-groups "$SENTRIK" --machine 2>&1) || status=$?
  [[ $status == 2 && $out == *"run it with sudo, or, once root has enabled the follower (sudo systemctl enable --now sentrik-follow-logind.service), lock with: loginctl lock-session" ]] ||
    fail "not root: status $status, '$out'"
  unshare -m true 2>/dev/null || { echo "skipped: no mount namespace can be made here"; return 0; }
  status=0
  out=$(unshare -m sh -c 'mount -t tmpfs none /run && mount --bind /dev/null /dev/tty0 && exec "$0" --machine' \
    "$SENTRIK" 2>&1) || status=$?
  [[ $status == 2 && $out == *"cannot tell which console is in front"*"run it on a machine that has them"*"here, lock this terminal with: sentrik --until-match" ]] ||
    fail "no virtual console: status $status, '$out'"
}

# Each refusal of a settings file that names a command: that command, run as
# the message has it (`sentrik` on the PATH is this build), mends the file,
# in a folder whose name needs quoting. The placeholder LABEL is a label.
case_each_cure_works() {
  local bin=$WORK/bin
  mkdir -p "$bin" "$WORK/my settings"
  ln -sf "$SENTRIK" "$bin/sentrik"
  CONF="$WORK/my settings/sentrik.conf"
  make_settings
  local good hash
  good=$(cat "$CONF")
  good=${good//$'\n'/'\n'}
  hash=$(grep '^password = ' "$CONF")
  # Each row: its name, the file's mode and text (printf %b; none: no file), and what leads to the cure.
  run_rows cure_works \
    "unsafe mode|666|$good\n|fix it with: " \
    "no password|600|owner = A\n|choose the lock password with: " \
    "no file|||choose the lock password with: " \
    "not a hash|600|password = hunter2\n|set it again with: " \
    "owner not CP437|600|$hash\nowner = \xe2\x82\xac uro\n|change it with: "
}

cure_works() {  # NAME MODE TEXT LEAD
  local mode=$2 text=$3 lead=$4 out status=0 cure
  rm -f "$CONF"
  if [[ -n $mode ]]; then
    printf '%b' "$text" > "$CONF"
    chmod "$mode" "$CONF"
  fi
  out=$("$SENTRIK" --config "$CONF" < /dev/null 2>&1) || status=$?
  [[ $status == 2 ]] || fail "no refusal: status $status, '$out'"
  cure=$(cure_in "$out" "$lead") || fail "no cure after '$lead' in '$out'"
  cure=${cure/LABEL/Ann}
  echo "cure: $cure"
  status=0
  out=$(printf '%s\n' "$PASSWORD" | PATH="$WORK/bin:$PATH" bash -c "$cure" 2>&1) || status=$?
  [[ $status == 0 ]] || fail "the cure '$cure': status $status, '$out'"
  out=$("$SENTRIK" --config "$CONF" < /dev/null 2>&1) || true
  [[ $out == "sentrik: standard input is not a terminal; there is nothing to lock" ]] ||
    fail "after the cure '$cure': '$out'"
}
