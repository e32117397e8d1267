#!/usr/bin/env bash
# The install rules and the Debian package. Usage: install_test.sh BUILD_DIR VERSION PART
#   files  cmake --install puts the program, its man page, its PAM service,
#          its bash completion (where bash-completion finds it), the unit that
#          locks before sleep (which systemd-analyze verifies, its program the
#          one installed) and the documentation in place (the program writes
#          DOS copies from the image it carries); CPack makes a package of
#          this version that holds them (the PAM service as a conffile),
#          depends on the package of every library the program needs at
#          start, depends on or recommends that of every library it loads
#          only when needed,
#          suggests tmux and dosbox, says it is under the licence of LICENSE,
#          and lintian finds no error or warning in it.
#   dpkg   as root, dpkg installs the package, the installed program runs, its
#          unit verifies and is left disabled, and the package is removed
#          again whatever happens. Skipped (status 77) when not root or when a
#          sentrik package is on the machine already.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
build=$(realpath "$1")
version=$2
part=$3
fail() { echo "FAIL: $*"; exit 1; }
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")

# The units in the folder $1 run $2 (the sleep unit with --detach, the
# follower with --follow-logind), and systemd-analyze (man pages looked up in
# $3) finds nothing wrong with them.
check_units() {
  local unit mode exec_start
  test -x "$2" || fail "the units' program, $2, is not there"
  for unit in sentrik-lock.service:--detach sentrik-follow-logind.service:--follow-logind; do
    mode=${unit#*:}
    unit=$1/${unit%%:*}
    [ -f "$unit" ] || fail "no unit $unit"
    exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
    [ "$exec_start" = "$2 --machine $mode" ] || fail "$unit has ExecStart=$exec_start"
    MANPATH=$3 systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
  done
}

if [ "$part" = dpkg ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package with dpkg needs root"; exit 77
  fi
  state=$(dpkg-query -W -f='${db:Status-Status}' sentrik 2>/dev/null || true)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    echo "skipped: a sentrik package is on this machine already ($state); the test would replace it"
    exit 77
  fi
fi

work=$(mktemp -d -t sentrik-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP  # so that the EXIT trap cleans up then as well
export TMPDIR=$work  # lintian's and dpkg-deb's scratch files too

make_package() {
  # cpack builds first; the build is complete, so that must change nothing:
  # a program linked again now fails the tests that run it meanwhile.
  local linked
  linked=$(stat -c %Y.%y "$build/sentrik")
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
  [ "$(stat -c %Y.%y "$build/sentrik")" = "$linked" ] || fail "packaging linked the built program again"
  deb=$(ls "$work"/package/*.deb)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
}

if [ "$part" = files ]; then
  cmake --install "$build" --prefix "$work/usr" >/dev/null
  test -x "$work/usr/bin/sentrik" || fail "no bin/sentrik"
  grep -q '^\.TH SENTRIK 1' <<<"$(gzip -dc "$work/usr/share/man/man1/sentrik.1.gz")" || fail "no man page"
  [ "$("$work/usr/bin/sentrik" --version)" = "sentrik $version" ] || fail "--version is not $version"
  # The DOS program travels inside the installed program: a copy needs no build tree.
  printf 'pw\n' | "$work/usr/bin/sentrik" --config "$work/none.conf" --set-owner T --write-dos "$work/LOCK.COM" \
    2>/dev/null || fail "the installed sentrik cannot write a DOS copy"
  [ "$(stat -c %s "$work/LOCK.COM")" = "$(stat -c %s "$build/src/dos/SENTRIK.COM")" ] &&
    cmp -s -n 256 "$work/LOCK.COM" "$build/src/dos/SENTRIK.COM" || fail "the DOS copy is not the build's SENTRIK.COM"
  # The prefix is the staged root's /usr, so the PAM service is in its /etc.
  grep -qx '@include common-auth' "$work/etc/pam.d/sentrik" || fail "no etc/pam.d/sentrik beside usr"
  check_units "$work/usr/lib/systemd/system" "$work/usr/bin/sentrik" "$work/usr/share/man"
  # Under a prefix with a blank and a %, the unit quotes the program's name
  # and doubles the % (a specifier's mark), so that systemd finds it.
  odd="$work/odd name%/usr"
  cmake --install "$build" --prefix "$odd" >/dev/null
  [ "$(sed -n 's/^ExecStart=//p' "$odd/lib/systemd/system/sentrik-lock.service")" = \
    "\"$work/odd name%%/usr/bin/sentrik\" --machine --detach" ] || fail "the unit under $odd names the program wrongly"
  MANPATH=$odd/share/man systemd-analyze verify "$odd/lib/systemd/system/sentrik-lock.service" ||
    fail "systemd-analyze verify of the unit under $odd"
  # bash-completion loads a command's completion from share/ of XDG_DATA_DIRS.
  loaded=$(XDG_DATA_DIRS=$work/usr/share bash --norc --noprofile -c \
    'source /usr/share/bash-completion/bash_completion && __load_completion sentrik && complete -p sentrik')
  [ "$loaded" = "complete -F _sentrik sentrik" ] || fail "bash-completion does not load the installed completion"
  for doc in README.md docs/performance.md; do
    gzip -dc "$work/usr/share/doc/sentrik/$(basename "$doc").gz" | cmp -s - "$source/$doc" ||
      fail "share/doc/sentrik holds no $(basename "$doc").gz of $doc"
  done
  # Each picture the README shows, where its link looks for it from the installed README.
  mapfile -t pictures < <(grep -o '](docs/[^)]*\.png)' "$source/README.md" | sed 's/^](//; s/)$//')
  ((${#pictures[@]})) || fail "the README shows no pictures"
  for picture in "${pictures[@]}"; do
    cmp -s "$work/usr/share/doc/sentrik/$picture" "$source/$picture" || fail "share/doc/sentrik holds no $picture"
  done

  make_package
  contents=$(dpkg-deb -c "$deb")
  for file in ./usr/bin/sentrik ./usr/share/man/man1/sentrik.1.gz ./etc/pam.d/sentrik \
              ./usr/lib/systemd/system/sentrik-lock.service ./usr/lib/systemd/system/sentrik-follow-logind.service \
              ./usr/share/bash-completion/completions/sentrik \
              ./usr/share/doc/sentrik/README.md.gz ./usr/share/doc/sentrik/performance.md.gz \
              ./usr/share/lintian/overrides/sentrik "${pictures[@]/#/./usr/share/doc/sentrik/}"; do
    grep -q " $file\$" <<<"$contents" || fail "$file is not in $(basename "$deb")"
  done

  # Each library the packaged program is linked with, found as the file of
  # this architecture that an installed package holds, must be in Depends.
  dpkg-deb -x "$deb" "$work/root"
  depends=$(dpkg-deb -f "$deb" Depends)
  names=$(sed 's/([^)]*)//g; s/[,|]/\n/g' <<<"$depends" | tr -d ' ')
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
  needed=$(objdump -p "$work/root/usr/bin/sentrik" | awk '$1 == "NEEDED" { print $2 }')
  [ -n "$needed" ] || fail "objdump lists no library the program needs"
  owner_of() {  # SONAME: the installed package that holds it
    owner=$(dpkg -S "*/$multiarch/$1" | grep -v '^diversion' | sed -n '1s/:.*//p')
    [ -n "$owner" ] || fail "no installed package holds $1"
  }
  for soname in $needed; do
    owner_of "$soname"
    grep -qxF "$owner" <<<"$names" || fail "Depends lacks $owner (for $soname): $depends"
  done

  # The libraries it loads only when needed (dlopen) are the sonames named
  # in it that are not NEEDED; each one's package must be in Depends or in
  # Recommends.
  recommends=$(dpkg-deb -f "$deb" Recommends)
  either=$(sed 's/([^)]*)//g; s/[,|]/\n/g' <<<"$depends, $recommends" | tr -d ' ')
  loaded_libraries=$(strings -n 6 "$work/root/usr/bin/sentrik" | grep -xE 'lib[a-z0-9_+-]+\.so\.[0-9]+' | sort -u |
           grep -vxF "$needed" || true)
  [ -n "$loaded_libraries" ] || fail "the program names no library that it loads when needed"
  for soname in $loaded_libraries; do
    owner_of "$soname"
    grep -qxF "$owner" <<<"$either" || fail "neither Depends nor Recommends has $owner (for $soname): $depends; $recommends"
  done

  [ "$(dpkg-deb -I "$deb" conffiles)" = /etc/pam.d/sentrik ] || fail "/etc/pam.d/sentrik is not a conffile"
  [ "$(dpkg-deb -f "$deb" Suggests)" = "tmux, dosbox" ] || fail "the package does not suggest tmux, dosbox"
  exec_start=$(sed -n 's/^ExecStart=//p' "$work/root/usr/lib/systemd/system/sentrik-lock.service")
  [ "$exec_start" = "/usr/bin/sentrik --machine --detach" ] || fail "the package's unit has ExecStart=$exec_start"

  # The copyright file names the licence of LICENSE, and holds its text.
  copyright=$work/root/usr/share/doc/sentrik/copyright
  grep -qx 'License: Expat' "$copyright" || fail "the copyright file's licence is not Expat (MIT)"
  sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '2,$s/^ //p' | sed 's/^\.$//' >"$work/licence"
  sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | cmp -s - "$work/licence" ||
    fail "the copyright file's Expat text is not that of LICENSE"
  grep -qx 'Copyright (c) 2026 The Sentrik developers' "$source/LICENSE" || fail "LICENSE has no copyright line"

  changelog=$(gzip -dc "$work/root/usr/share/doc/sentrik/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  [ "$changelog" = "$version" ] || fail "the changelog's latest entry is $changelog, not $version"

  command -v lintian >/dev/null || fail "lintian is not installed (it is in .ci/packages)"
  status=0
  lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian.out" 2>&1 || status=$?
  grep -v 'running with root privileges' "$work/lintian.out" || true  # the tags it shows
  [ "$status" -eq 0 ] || fail "lintian found errors or warnings in $(basename "$deb") (status $status)"
  echo "ok: $(basename "$deb"), Depends: $depends; Recommends: $recommends"
elif [ "$part" = dpkg ]; then
  make_package
  trap 'dpkg --purge sentrik >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i $(basename "$deb")"; }
  [ "$(/usr/bin/sentrik --version)" = "sentrik $version" ] || fail "the installed sentrik --version is not $version"
  help=$(/usr/bin/sentrik --help) || fail "the installed sentrik --help ends with status $?"
  [ -f /etc/pam.d/sentrik ] || fail "dpkg -i put no /etc/pam.d/sentrik in place"
  [[ $help == "Usage: sentrik "* ]] || fail "the installed sentrik --help prints no usage"
  check_units /usr/lib/systemd/system /usr/bin/sentrik /usr/share/man
  for unit in sentrik-lock.service sentrik-follow-logind.service; do
    [ "$(systemctl is-enabled $unit 2>&1)" = disabled ] ||
      fail "dpkg -i left $unit enabled: $(systemctl is-enabled $unit 2>&1)"
  done
  dpkg --purge sentrik >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge sentrik"; }
  [ ! -e /usr/bin/sentrik ] || fail "/usr/bin/sentrik is still there after dpkg --purge"
  [ ! -e /etc/pam.d/sentrik ] || fail "/etc/pam.d/sentrik is still there after dpkg --purge"
  [ ! -e /usr/lib/systemd/system/sentrik-lock.service ] && [ ! -e /usr/lib/systemd/system/sentrik-follow-logind.service ] ||
    fail "a unit is still there after dpkg --purge"
  echo "ok: installed $(basename "$deb") with dpkg, ran it, removed it"
else
  fail "unknown part '$part' (files or dpkg)"
fi
