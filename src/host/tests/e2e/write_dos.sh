# shellcheck shell=bash disable=SC2034  # sourced by e2e.sh; sets its variables
# --write-dos on a terminal.

# The question names the copy, so that it is not taken for the lock
# password's; the copy is written with the password typed twice.
case_write_dos_asks_for_the_copy() {
  start_lock --set-owner Ann --write-dos "$WORK/LOCK.COM"
  wait_for "the question" on_screen_text "Password for LOCK.COM: "
  ! on_screen_text "New lock password" || fail "the question is the lock password's"
  type_text "$PASSWORD"
  press Enter
  wait_for "the second question" on_screen_text "Type it again: "
  type_text "$PASSWORD"
  press Enter
  expect_status 0 "the copy written"
  [[ -s $WORK/LOCK.COM ]] || fail "no copy was written"
  [[ ! -e $CONF ]] || fail "the settings file was written"
}
