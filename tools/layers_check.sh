#!/usr/bin/env bash
# Checks that each folder under src/ includes only the layers below it, as
# the README's table of folders says: a row "| `src/FOLDER/` | ... | INCLUDES |"
# names in backticks, in its last cell, the folders that FOLDER's files may
# include ("nothing else": none). A file's row is the longest folder that
# holds it; a folder may always include itself. A tests/ folder may include
# what its layer may, sim/ (the test PC) and the tests/ folders of those
# layers; no other code includes a tests/ folder.
#   layers_check.sh SRC_FOLDER [README]   (README: SRC_FOLDER/../README.md)
# Prints each include that breaks the rule.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
src=$(realpath "${1:?source folder}")
readme=$(realpath "${2:-$src/../README.md}")
source "$(dirname "${BASH_SOURCE[0]}")/folder_table.sh"
read_folder_table "$readme"
cd "$src"

broken=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  row=$(row_of "$file")
  if [[ -z $row ]]; then
    echo "$file: in no folder of the README's table"; broken=1; continue
  fi
  in_tests=0
  [[ /$(dirname "$file")/ == */tests/* ]] && in_tests=1
  while IFS= read -r included; do
    [[ -n $included ]] || continue
    ok=0
    for layer in $row ${allowed[$row]}; do
      [[ $included == "$layer"* ]] && ok=1
    done
    if ((in_tests)); then
      [[ $included == sim/* ]] && ok=1
    else
      [[ $included == */tests/* ]] && ok=0  # test code stays out of the product
    fi
    if ((!ok)); then
      echo "$file includes $included (the row of src/$row)"
      broken=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | grep / || true)
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

if ((broken)); then
  echo "the layers above break the rule"; exit 1
fi
echo "$files files under src/ include only the layers below them, as the README's table says"
