#!/usr/bin/env bash
# new-module's answers to what it is given: each bad name or folder is refused with one line that
# says why, and leaves nothing behind; each good one writes the project's three files. (That the
# projects build and validate is check-module-package.sh's.)
#
#   check-new-module.sh NEW_MODULE
set -euo pipefail

tool=$1
fail() { printf 'new-module: %s\n' "$*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

long_name=M$(printf 'a%.0s' {1..63}) # 64 characters

# name | folder: new, empty, full or file | option | what the answer says ("wrote" when it writes)
cases=(
  "MyGain|new||wrote"
  "My_Gain2|empty||wrote"
  "Mirror|new|--ui|wrote"
  "Gui|new||wrote"
  "gain|new||start with a capital letter"
  "My-Gain|new||start with a capital letter"
  "9Lives|new||start with a capital letter"
  "|new||start with a capital letter"
  "$long_name|new||at most 63"
  "Con|new||Windows keeps"
  "Lpt1|new||Windows keeps"
  "Test|new||CMake keeps"
  "File|new||the C library defines it"
  "Block|new||the framework already declares Block"
  "AudioModule|new||the framework already declares AudioModule"
  "Gui|new|--ui|the framework already declares GuiPin"
  "MyGain|full||is not empty"
  "MyGain|file||is a file"
  "MyGain|new|--uix|unknown option '--uix'"
)

index=0
for case in "${cases[@]}"; do
  IFS='|' read -r name folder option expected <<<"$case"
  index=$((index + 1))
  dir=$scratch/$index/project
  mkdir -p "$scratch/$index"
  case "$folder" in
    empty) mkdir "$dir" ;;
    full) mkdir "$dir" && echo keep >"$dir/notes.txt" ;;
    file) echo keep >"$dir" ;;
  esac
  before=$(cd "$scratch/$index" && find . -printf '%p %s\n' | sort)
  args=("$name" "$dir")
  [ -z "$option" ] || args+=("$option")
  status=0
  "$tool" "${args[@]}" >"$scratch/out" 2>"$scratch/err" || status=$?
  if [ "$expected" = wrote ]; then
    [ "$status" -eq 0 ] || fail "refused [${args[*]}]: $(cat "$scratch/err")"
    for file in "$name.cpp" CMakeLists.txt README.md; do
      [ -s "$dir/$file" ] || fail "[${args[*]}] wrote no $file"
    done
    grep -q "add_module_validate_test($name)" "$dir/CMakeLists.txt" \
      || fail "[${args[*]}]: CMakeLists.txt registers no validate test"
    ! grep -q '@[A-Z_]*@' "$dir"/* || fail "[${args[*]}] left a template word unfilled: $(grep -o '@[A-Z_]*@' "$dir"/* | head -n 1)"
  else
    [ "$status" -ne 0 ] || fail "accepted [${args[*]}], expected a refusal saying '$expected'"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] && [ ! -s "$scratch/out" ] \
      || fail "refused [${args[*]}] with more than one line: $(cat "$scratch/out" "$scratch/err")"
    grep -qF -- "$expected" "$scratch/err" || fail "refused [${args[*]}] with '$(cat "$scratch/err")', expected it to say '$expected'"
    after=$(cd "$scratch/$index" && find . -printf '%p %s\n' | sort)
    [ "$before" = "$after" ] || fail "refused [${args[*]}] but changed its folder"
  fi
done
echo "new-module: ${#cases[@]} cases answered as expected"
