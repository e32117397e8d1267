#!/usr/bin/env bash
# The README's quick start and install, run as they stand in a fresh clone of
# this repository's last commit: the quick start's commands, then the README's
# cmake --install line into a DESTDIR (so this machine is left as it is; sudo
# dropped, as the README says for root). What lands there is the stripped
# program, its man page, documentation and bash completion, the PAM service,
# and the unit that locks before sleep, which systemd-analyze verifies with the
# installed tree as root. Usage: readme_install_test.sh SOURCE_DIR VERSION
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
source=$(realpath "$1")
version=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v git >/dev/null || { echo "skipped: git is not installed"; exit 77; }
head=$(git -C "$source" rev-parse --verify -q HEAD) || { echo "skipped: the sources are not a git clone"; exit 77; }
command -v systemd-analyze >/dev/null || fail "systemd-analyze is missing (package systemd, in .ci/packages)"

work=$(mktemp -d -t sentrik-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP  # so that the EXIT trap cleans up then as well

# The commands as the README has them: the quick start's first block, and the
# one code line that runs cmake --install.
readme=$source/README.md
mapfile -t quick_start < <(awk '/^## / { in_section = ($0 == "## Quick start") }
  in_section && /^```/ { if (in_block) exit; in_block = 1; next } in_block' "$readme")
mapfile -t install < <(awk '/^```/ { in_block = !in_block; next } in_block && /cmake --install/' "$readme")
((${#quick_start[@]})) || fail "the README's Quick start has no commands"
((${#install[@]} == 1)) || fail "the README has ${#install[@]} code lines that run cmake --install, not one"
install_line=${install[0]#sudo }
[[ $install_line == "cmake --install build"* ]] || fail "the README's install line is not cmake --install build: ${install[0]}"

git clone -q "$source" "$work/clone"
git -C "$work/clone" checkout -q --detach "$head"
[ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] ||
  echo "note: the clone has the last commit, $head, without the changes made since"

# The quick start ends by starting the lock, which refuses here (status 2):
# no terminal, and a home with no settings file. So it got that far.
mkdir -p "$work/home"
for line in "${quick_start[@]}"; do
  echo "running the quick start: $line"
  status=0
  (cd "$work/clone" && env -u SENTRIK_CONFIG -u XDG_CONFIG_HOME HOME="$work/home" bash -c "$line" \
    </dev/null >"$work/quick_start.out" 2>&1) || status=$?
done
last=$(tail -n 1 "$work/quick_start.out")
[ "$status" -eq 2 ] && [[ $last == "sentrik: "* ]] || {
  cat "$work/quick_start.out"; fail "the quick start did not end with the lock's refusal (status $status)"; }

# The system's own units go into the tree first, for systemd-analyze below;
# the units of a package installed here are left out.
root=$work/root
mkdir -p "$root/usr/lib/systemd"
cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"
if [ -L /lib ]; then
  ln -s usr/lib "$root/lib"
elif [ -d /lib/systemd/system ]; then
  mkdir -p "$root/lib/systemd" && cp -a /lib/systemd/system "$root/lib/systemd/"
fi
rm -f "$root"/{usr/,}lib/systemd/system/sentrik-{lock,follow-logind}.service
echo "running the install: DESTDIR=$root $install_line"
(cd "$work/clone" && DESTDIR=$root bash -c "$install_line" >"$work/install.out" 2>&1) ||
  { cat "$work/install.out"; fail "$install_line"; }
# The manifest names each file as installed, less DESTDIR: each must be in it.
while read -r file; do
  [ -e "$root$file" ] || fail "$file was installed, but not under DESTDIR"
done <"$work/clone/build/install_manifest.txt"

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$work/clone/build/CMakeCache.txt")
usr=$root$prefix
[ "$("$usr/bin/sentrik" --version)" = "sentrik $version" ] || fail "the installed sentrik --version is not $version"
sections=$(readelf -S --wide "$usr/bin/sentrik")
! grep -qE '\.(symtab|debug_[a-z]+) ' <<<"$sections" || fail "the installed program is not stripped"
for file in share/man/man1/sentrik.1.gz share/doc/sentrik/README.md.gz share/doc/sentrik/performance.md.gz \
            share/doc/sentrik/changelog.gz share/doc/sentrik/copyright share/bash-completion/completions/sentrik \
            lib/systemd/system/sentrik-lock.service lib/systemd/system/sentrik-follow-logind.service; do
  [ -s "$usr/$file" ] || fail "no $prefix/$file"
done
grep -qx '@include common-auth' "$root/etc/pam.d/sentrik" || fail "no /etc/pam.d/sentrik"
[ ! -e "$usr/share/lintian" ] || fail "lintian's overrides were installed under $prefix"

# The units run the program installed, and systemd takes them.
for unit in sentrik-lock.service:--detach sentrik-follow-logind.service:--follow-logind; do
  mode=${unit#*:}
  unit=${unit%%:*}
  exec_start=$(sed -n 's/^ExecStart=//p' "$usr/lib/systemd/system/$unit")
  [ "$exec_start" = "$prefix/bin/sentrik --machine $mode" ] || fail "$unit: ExecStart=$exec_start"
  MANPATH=$usr/share/man systemd-analyze verify --root="$root" "$unit" || fail "systemd-analyze verify $unit"
done
# Then the README's settings lines, with the program installed, in the empty
# home: the password from a pipe (the line's "or:" form), the owner set and
# set back; a line with a placeholder (FILE) is not run; the lock refuses,
# with no terminal, only for that, its settings being good.
mapfile -t settings_lines < <(awk '/^## / { in_section = ($0 == "## Settings") }
  in_section && /^```/ { if (in_block) exit; in_block = 1; next } in_block' "$readme")
((${#settings_lines[@]})) || fail "the README's Settings has no commands"
ran=0
for line in "${settings_lines[@]}"; do
  [[ $line == *" or: "* ]] && line=${line##* or: }
  line=${line%% #*}
  line=${line%"${line##*[! ]}"}
  [[ $line != *FILE* ]] || continue
  status=0
  said=$(env -u SENTRIK_CONFIG -u XDG_CONFIG_HOME HOME="$work/home" PATH="$usr/bin:$PATH" \
    bash -c "${line//PW/README-pass-1}" </dev/null 2>&1) || status=$?
  echo "running the README's settings line: $line ($status: $said)"
  case $line in
    "sentrik --until-match") [[ $status == 2 && $said == *"standard input is not a terminal"* ]] ||
                             fail "$line: status $status, '$said'" ;;
    *) [[ $status == 0 ]] || fail "$line: status $status, '$said'" ;;
  esac
  ran=$((ran + 1))
done
((ran >= 4)) || fail "only $ran of the README's settings lines ran"
conf=$work/home/.config/sentrik/sentrik.conf
grep -q '^password = \$argon2id\$' "$conf" && ! grep -q '^owner' "$conf" ||
  fail "the settings lines left: $(cat "$conf")"
echo "ok: the README's quick start, install and settings lines, from a clone of $head"
