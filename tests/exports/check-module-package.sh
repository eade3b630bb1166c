#!/usr/bin/env bash
# The module framework package as a module developer meets it: installs it from the two builds
# into a fresh prefix, copies the examples out of the tree and writes two new modules with
# new-module (one with --ui), then builds each against the package natively and for Windows
# with the commands new-module's README gives, and runs their tests (modhost validate, and
# modhost.exe under Wine). Each library must export exactly the two entry points, each DLL
# import only the kernel and the C runtime and be finished like a deliverable (stripped, debug
# link, version resource of its project's version); gain.dll built again from another folder
# against another copy of the prefix must give the same bytes.
#
#   check-module-package.sh NATIVE_BUILD MINGW_BUILD WORK_DIR
#
# WORK_DIR is emptied first and removed when everything passed.
set -euo pipefail

fail() { printf 'module package: %s\n' "$*" >&2; exit 1; }
[ $# -eq 3 ] || fail "usage: check-module-package.sh NATIVE_BUILD MINGW_BUILD WORK_DIR"
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
native=$(realpath "$1") mingw=$(realpath "$2")
rm -rf "$3" && mkdir -p "$3"
work=$(realpath "$3")
prefix=$work/prefix
command -v wine >/dev/null || fail "wine is not installed (Debian packages wine and wine32:i386)"

run_logged() { # log command...: the command's output goes to the log, shown when it fails
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "'$*' failed; its whole output is in $log"
  fi
}

for build in "$native" "$mingw"; do
  run_logged "$work/install.log" cmake --install "$build" --prefix "$prefix" --component ModuleFramework
done
for program in modhost modhost.exe new-module; do
  [ -x "$prefix/bin/$program" ] || fail "the package has no bin/$program"
done

cp -r "$source_dir/examples/gain" "$work/gain"
cp -r "$source_dir/examples/list_mirror" "$work/list_mirror"
run_logged "$work/new-module.log" "$prefix/bin/new-module" ScaffoldGain "$work/ScaffoldGain"
run_logged "$work/new-module.log" "$prefix/bin/new-module" ScaffoldMirror "$work/ScaffoldMirror" --ui
# A version of its own, so the version resource must come from the module's project and not
# from the package's.
sed -i 's/^project(ScaffoldMirror VERSION 1\.0\.0 /project(ScaffoldMirror VERSION 2.3.4 /' \
  "$work/ScaffoldMirror/CMakeLists.txt"
grep -q '^project(ScaffoldMirror VERSION 2\.3\.4 ' "$work/ScaffoldMirror/CMakeLists.txt" \
  || fail "new-module's CMakeLists.txt has no project(NAME VERSION 1.0.0 ...) line to give another version"

# The commands of a README section: its cmake and ctest lines, run from the project's folder.
readme_commands() { # README section
  awk -v section="## $2" '$0 == section {on=1; next} /^## / {on=0} on && /^(cmake|ctest) /' "$1"
}
native_commands=$(readme_commands "$work/ScaffoldGain/README.md" "Build and validate natively")
windows_commands=$(readme_commands "$work/ScaffoldGain/README.md" "Build and validate for Windows")
[ "$(grep -c . <<<"$native_commands")" -eq 3 ] && [ "$(grep -c . <<<"$windows_commands")" -eq 3 ] \
  || fail "new-module's README gives no configure, build and test commands for both platforms"

build_and_test() { # project folder, commands, the library it must leave
  local project=$1 commands=$2 library=$3 log=$1.log line
  while IFS= read -r line; do
    run_logged "$log" bash -c "cd '$project' && $line"
  done <<<"$commands"
  [ -f "$project/$library" ] || fail "$project: the build left no $library"
  # The validate test must have run, not been left out or disabled.
  grep -Eq '^ *[0-9]+/[0-9]+ Test +#[0-9]+: modhost_validate_[A-Za-z0-9_]+ .* Passed' "$log" \
    || fail "$project: ctest ran no passing modhost validate test (see $log)"
}

project_version() { # project folder: the VERSION of its project()
  sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

objdump=$(command -v i686-w64-mingw32-objdump) || fail "i686-w64-mingw32-objdump is not installed"
binutils=${objdump%objdump}
checked=0
# folder : library file name : display name
projects=(
  "gain:gain:Gain"
  "list_mirror:list_mirror:List Mirror"
  "ScaffoldGain:ScaffoldGain:ScaffoldGain"
  "ScaffoldMirror:ScaffoldMirror:ScaffoldMirror"
)
for entry in "${projects[@]}"; do
  IFS=: read -r folder file display <<<"$entry"
  project=$work/$folder
  # Each test log starts empty, so the check for a passing test reads this run only.
  rm -f "$project.log"
  build_and_test "$project" "$native_commands" "build/native/$file.so"
  "$here/check-library-tables.sh" elf nm "$project/build/native/$file.so"
  rm -f "$project.log"
  build_and_test "$project" "$windows_commands" "build/windows/$file.dll"
  "$here/check-library-tables.sh" pe "$objdump" "$project/build/windows/$file.dll"
  "$here/check-release-dll.sh" "$binutils" "$project/build/windows/$file.dll" "$display" \
    "$(project_version "$project")" "$prefix/share/ModuleFramework/wine-run.sh" "$prefix/bin/modhost.exe"
  checked=$((checked + 1))
done

# Another folder and another prefix: the module's bytes must not depend on either.
cp -r "$prefix" "$work/prefix-again"
cp -r "$source_dir/examples/gain" "$work/gain-again"
again_commands=${windows_commands//"$prefix"/"$work/prefix-again"}
rm -f "$work/gain-again.log"
build_and_test "$work/gain-again" "$again_commands" build/windows/gain.dll
for file in gain.dll gain.dll.debug; do
  cmp "$work/gain/build/windows/$file" "$work/gain-again/build/windows/$file" \
    || fail "$file differs between two builds against two copies of the package; a module's build must give the same bytes wherever it and the package lie"
done

rm -rf "$work"
echo "module package: $checked projects built against the package and validated natively and under Wine; gain.dll reproducible"
