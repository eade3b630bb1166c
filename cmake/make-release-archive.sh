#!/usr/bin/env bash
# Packs the Windows release archive: the deliverable DLLs, INSTALL.txt and SHA256SUMS in one
# folder named like the archive. Every entry has the same time and mode and the entries are
# sorted, so the same DLLs give the same archive, byte for byte, on any machine.
#
#   make-release-archive.sh RELEASE_DIR DLL_DIR OUT_DIR
#
# RELEASE_DIR is <mingw build>/release, written by CMake (archive name, DLL names, install
# note); DLL_DIR holds the DLLs (dist/ or <mingw build>/bin). Leaves OUT_DIR/<name>.zip and
# OUT_DIR/<name>.zip.sha256 and prints the archive's path.
set -euo pipefail

fail() { printf 'make-release-archive: %s\n' "$*" >&2; exit 1; }
[ $# -eq 3 ] || fail "usage: make-release-archive.sh RELEASE_DIR DLL_DIR OUT_DIR"
# Absolute paths: the packing happens in a folder of its own.
release=$(realpath "$1") dlls=$(realpath "$2") out=$(mkdir -p "$3" && realpath "$3")

[ -f "$release/archive-name.txt" ] || fail "no $release/archive-name.txt: configure the mingw build first"
command -v zip >/dev/null || fail "zip is not installed (Debian package zip)"
name=$(<"$release/archive-name.txt")

# One time for every entry: SOURCE_DATE_EPOCH, else the commit's, never before 1980 (where
# zip's DOS time starts). Zip keeps local time, so it is read in UTC.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$0")" log -1 --format=%ct 2>/dev/null || true)}
if ! [[ "$epoch" =~ ^[0-9]+$ ]] || [ "$epoch" -lt 315532800 ]; then epoch=315532800; fi
export TZ=UTC

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
files=(INSTALL.txt)
cp "$release/INSTALL.txt" "$stage/$name/"
while IFS= read -r dll; do
  [ -n "$dll" ] || continue
  [ -f "$dlls/$dll" ] || fail "no $dlls/$dll: build the mingw deliverables first"
  cp "$dlls/$dll" "$stage/$name/"
  files+=("$dll")
done <"$release/dlls.txt"

cd "$stage/$name"
mapfile -t files < <(printf '%s\n' "${files[@]}" | LC_ALL=C sort)
sha256sum -- "${files[@]}" >SHA256SUMS
mapfile -t entries < <(printf '%s\n' "${files[@]}" SHA256SUMS | LC_ALL=C sort)
chmod 644 "${entries[@]}"
touch -d "@$epoch" "${entries[@]}"

rm -f "$out/$name.zip" "$out/$name.zip.sha256"
# -X: no uid/gid or extra time fields; -D: no folder entry; the names in the given order.
(cd "$stage" && zip -X -D -q -9 "$out/$name.zip" "${entries[@]/#/$name/}")
(cd "$out" && sha256sum "$name.zip" >"$name.zip.sha256")
echo "$out/$name.zip"
