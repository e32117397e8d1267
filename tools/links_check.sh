#!/usr/bin/env bash
# Checks at link level what layers_check.sh checks for includes: a symbol that
# an object of one folder uses and another object of the same library defines
# is defined in that folder or in a layer the README's table lets it include.
# A declaration in a lower folder defined above it (one library of every
# folder links either way) fails here, though no include runs back up.
#   links_check.sh NM README SOURCE_FOLDER OBJECT...
# SOURCE_FOLDER is the library's folder as the table names it (host/); each
# OBJECT's source is the part of its path after "<target>.dir/", less ".o".
# A weak definition (an inline function, a template, a vtable) in one of
# the allowed folders suffices. Prints each use that breaks the rule.
set -Eeuo pipefail
trap 'rc=$?; ((BASH_SUBSHELL)) || echo "${BASH_SOURCE[0]##*/}:$LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
nm=${1:?nm}
readme=${2:?README}
base=${3:?source folder}
shift 3
(($#)) || { echo "no objects given"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/folder_table.sh"
read_folder_table "$readme"

source_of() {  # OBJECT: the source it was compiled from, under SOURCE_FOLDER
  local rest=${1#*.dir/}
  echo "$base${rest%.o}"
}

declare -A defined_in=()  # symbol -> the rows of the objects that define it
declare -A row_of_object=()
for object in "$@"; do
  file=$(source_of "$object")
  row=$(row_of "$file")
  [[ -n $row ]] || { echo "$file: in no folder of the README's table"; exit 1; }
  row_of_object[$object]=$row
  while read -r symbol; do
    [[ " ${defined_in[$symbol]:-} " == *" $row "* ]] || defined_in[$symbol]+="$row "
  done < <("$nm" --defined-only --extern-only --format=posix "$object" | awk '$2 != "U" {print $1}')
done
((${#defined_in[@]})) || { echo "the objects define nothing: is $nm the right tool?"; exit 1; }

broken=0
uses=0
for object in "$@"; do
  row=${row_of_object[$object]}
  while read -r symbol; do
    homes=${defined_in[$symbol]:-}
    [[ -n $homes ]] || continue  # from another library
    uses=$((uses + 1))
    ok=0
    for home in $homes; do
      for layer in $row ${allowed[$row]}; do
        [[ $home == "$layer"* ]] && ok=1
      done
    done
    if ((!ok)); then
      echo "$(source_of "$object") (src/$row) uses $(c++filt "$symbol"), defined in:$(sed 's/\([^ ]*\) / src\/\1/g' <<<"$homes")"
      broken=1
    fi
  done < <("$nm" --undefined-only --format=posix "$object" | awk '{print $1}')
done

if ((broken)); then
  echo "the uses above are defined in a layer above their user"; exit 1
fi
echo "$uses uses across the objects of src/$base are defined in their own folder or a layer below it"
