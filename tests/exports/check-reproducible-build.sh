#!/usr/bin/env bash
# Builds the deliverable DLLs a second time, from a fresh configure of the same preset in
# another folder, and checks that they and their debug files are byte-identical to the ones
# in the reference build. Only the module targets are built, to keep the check short.
#
#   check-reproducible-build.sh CMAKE SOURCE_DIR PRESET REFERENCE_BUILD AGAIN_BUILD TARGET...
#
# The DLLs compared are those listed in REFERENCE_BUILD/release/dlls.txt. AGAIN_BUILD is
# removed first, and again when everything matched.
set -euo pipefail

cmake=$1 source=$2 preset=$3 reference=$4 again=$5
shift 5
fail() { printf 'reproducible build: %s\n' "$*" >&2; exit 1; }

[ -f "$reference/release/dlls.txt" ] || fail "no $reference/release/dlls.txt"
rm -rf "$again"
log=$again.log
if ! { "$cmake" -S "$source" --preset "$preset" -B "$again" \
       && "$cmake" --build "$again" --parallel "${JOBS:-2}" --target "$@"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  fail "the second build in $again failed (whole output in $log)"
fi

compared=0
while IFS= read -r dll; do
  [ -n "$dll" ] || continue
  for file in "$dll" "$dll.debug"; do
    cmp "$reference/bin/$file" "$again/bin/$file" >/dev/null \
      || fail "$file differs between $reference/bin and $again/bin ($(cmp "$reference/bin/$file" "$again/bin/$file" 2>&1 | head -n 1)); two builds of the same sources must give the same bytes"
    compared=$((compared + 1))
  done
done <"$reference/release/dlls.txt"
[ "$compared" -gt 0 ] || fail "no DLL listed in $reference/release/dlls.txt"

rm -rf "$again" "$log"
echo "reproducible build: $compared files identical between $reference and a fresh build in $again"
