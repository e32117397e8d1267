#!/usr/bin/env bash
# Checks that each folder under src/ includes only the layers below it:
#   console/             console/
#   lock/                console/, lock/
#   posix/               posix/ (the C++ and C libraries only)
#   sim/                 console/ of the core, and its own folder
#   terminal/            console/ of the core, posix/, and its own folder
#   dos/                 console/, dos/ (dos/program/ and its tests also lock/: it runs the lock)
#   host/                everything but sim/
# A tests/ folder may include what its layer may, sim/ (the test PC) and the
# tests/ folders of those layers. Prints each include that breaks the rule.
set -euo pipefail
src=${1:?source folder}
cd "$src"

allowed_for() {  # FOLDER: the layers its files may include
  case $1 in
    console*) echo "console" ;;
    lock*) echo "console lock" ;;
    posix*) echo "posix" ;;
    sim*) echo "console sim" ;;
    terminal*) echo "console posix terminal" ;;
    dos/program*|dos/tests*) echo "console lock dos" ;;
    dos*) echo "console dos" ;;
    host*) echo "console lock posix terminal dos host" ;;
    *) echo "" ;;
  esac
}

broken=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  folder=$(dirname "$file")
  layers=$(allowed_for "$folder")
  if [[ -z $layers ]]; then
    echo "$file: in no known layer"; broken=1; continue
  fi
  in_tests=0
  [[ /$folder/ == */tests/* ]] && in_tests=1
  while IFS= read -r included; do
    [[ -n $included ]] || continue
    top=${included%%/*}
    ok=0
    for layer in $layers; do
      [[ $top == "$layer" ]] && ok=1
    done
    if ((in_tests)); then
      [[ $top == sim ]] && ok=1
    else
      [[ $included == */tests/* ]] && ok=0  # test code stays out of the product
    fi
    if ((!ok)); then
      echo "$file includes $included"
      broken=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | grep / || true)
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

if ((broken)); then
  echo "the layers above break the rule"; exit 1
fi
echo "$files files under src/ include only the layers below them"
