#!/usr/bin/env bash
# The bash completion of sentrik, loaded beside bash-completion and asked as
# bash asks it (COMP_WORDS, COMP_CWORD), for the options of the program's
# own --help and the values they take. Usage: completion_test.sh PROGRAM COMPLETION
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
program=$(realpath "$1")
completion=$(realpath "$2")
bash_completion=/usr/share/bash-completion/bash_completion
export LC_ALL=C
[ -r "$bash_completion" ] || { echo "FAIL: bash-completion is not installed (it is in .ci/packages)"; exit 1; }

work=$(mktemp -d -t sentrik-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.wav C.WAV b.txt LOCK.COM lock.com
mkdir sub

# What the completion offers at the end of the line typed after "sentrik ",
# sorted, on one line. The words are split as bash splits them: at blanks,
# and "=" a word of its own.
offers() {
  bash --norc --noprofile -c '
    source "$0"; source "$1"
    COMP_LINE="$2 $3"; COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"${COMP_LINE//=/ = }"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _sentrik "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " " -; true' \
    "$bash_completion" "$completion" "$program" "$1"
}

# Every option the program's --help names anywhere, and the --sound modes as
# its refusal of an unknown one lists them.
all_options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u | paste -sd " " -)
modes=$({ "$program" --sound unknown 2>&1 || true; } | sed -n 's/.*(known: \([^)]*\)).*/\1/p' | tr -d , | tr ' ' '\n' | sort |
  paste -sd " " -)
[ -n "$modes" ] || { echo "FAIL: sentrik --sound unknown lists no known modes"; exit 1; }

failed=0
# what is typed after "sentrik " | what must be offered
while IFS='|' read -r typed expected; do
  got=$(offers "$typed")
  [ "$got" = "$expected" ] || { echo "FAIL: sentrik ${typed}<TAB> offers '$got', not '$expected'"; failed=1; }
done <<EOF_CASES
 |$all_options
--so|--sound --sound-file
--machine --d|--detach
--set-password --|$all_options
--sound |$modes
--sound a|alsa auto
--sound=|$modes
--sound=c|console
--sound --|
--sound-file |C.WAV a.wav sub
--write-dos |LOCK.COM lock.com sub
--config |C.WAV LOCK.COM a.wav b.txt lock.com sub
--config=l|lock.com
--set-owner |
EOF_CASES
((failed == 0)) || exit 1
echo "ok: the completion offers the options of sentrik --help ($all_options) and their values"
