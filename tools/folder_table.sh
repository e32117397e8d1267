# shellcheck shell=bash
# The README's table of folders, for the checks of its layers: a row
# "| `src/FOLDER/` | ... | INCLUDES |" names in backticks, in its last cell,
# the folders that FOLDER's files may include ("nothing else": none).
#   read_folder_table README   fills allowed[FOLDER] with them
#   row_of FILE                prints the longest folder of the table that holds FILE
declare -A allowed=()

read_folder_table() {
  local row folder last
  while IFS= read -r row; do
    folder=$(sed -n 's/^| `src\/\([^`]*\)` |.*/\1/p' <<<"$row")
    [[ -n $folder ]] || continue
    last=${row%|}
    last=${last##*|}
    allowed[$folder]=$(grep -o '`[a-z/]*/`' <<<"$last" | tr -d '`' | tr '\n' ' ' || true)
  done < <(grep '^| `src/' "$1")
  ((${#allowed[@]})) || { echo "no table of folders in $1"; exit 1; }
}

row_of() {
  local folder best=""
  for folder in "${!allowed[@]}"; do
    [[ $1 == "$folder"* && ${#folder} -gt ${#best} ]] && best=$folder
  done
  echo "$best"
}
