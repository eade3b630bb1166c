#!/usr/bin/env bash
# Packs the release archive from a build twice, in different environments, and checks that
# both give the same bytes; then unpacks it and checks its entries, their checksums with
# sha256sum -c, that the DLLs are the built ones, and that the install note names them.
#
#   check-release-archive.sh PACK_SCRIPT RELEASE_DIR DLL_DIR
set -euo pipefail

pack=$1 release=$2 dlls=$3
fail() { printf 'release archive: %s\n' "$*" >&2; exit 1; }
command -v unzip >/dev/null || fail "unzip is not installed (Debian package unzip)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
name=$(<"$release/archive-name.txt")
version=$(<"$release/version.txt")

archive=$("$pack" "$release" "$dlls" "$scratch/one")
[ "$(basename "$archive")" = "$name.zip" ] || fail "packed $archive, expected $name.zip"
# Another time zone, umask and clock must not matter.
(umask 077 && TZ=Pacific/Kiritimati "$pack" "$release" "$dlls" "$scratch/two" >/dev/null)
cmp "$scratch/one/$name.zip" "$scratch/two/$name.zip" >/dev/null \
  || fail "two packings of the same files differ: $(cmp "$scratch/one/$name.zip" "$scratch/two/$name.zip" 2>&1)"
(cd "$scratch/one" && sha256sum -c --quiet "$name.zip.sha256") || fail "$name.zip.sha256 does not match the archive"

mapfile -t expected < <({ cat "$release/dlls.txt"; echo INSTALL.txt; echo SHA256SUMS; } \
  | grep -v '^$' | sed "s|^|$name/|" | LC_ALL=C sort)
mapfile -t listed < <(zipinfo -1 "$archive")
[ "${listed[*]}" = "${expected[*]}" ] \
  || fail "holds [${listed[*]}], expected [${expected[*]}] in that order"

unzip -q "$archive" -d "$scratch/unpacked"
folder=$scratch/unpacked/$name
(cd "$folder" && sha256sum -c --strict SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails in the unpacked archive"
summed=$(awk '{ $1 = ""; sub(/^ +\*?/, ""); print }' "$folder/SHA256SUMS" | LC_ALL=C sort | tr '\n' '|')
others=$(cd "$folder" && ls -1 | grep -vx SHA256SUMS | LC_ALL=C sort | tr '\n' '|')
[ "$summed" = "$others" ] || fail "SHA256SUMS covers [$summed], the archive holds [$others]"

while IFS= read -r dll; do
  [ -n "$dll" ] || continue
  cmp "$dlls/$dll" "$folder/$dll" >/dev/null || fail "$dll in the archive is not the built $dlls/$dll"
  grep -qF "$dll" "$folder/INSTALL.txt" || fail "INSTALL.txt does not mention $dll"
done <"$release/dlls.txt"
grep -q "version $version" "$folder/INSTALL.txt" || fail "INSTALL.txt does not give version $version"
grep -q 'sha256sum -c SHA256SUMS' "$folder/INSTALL.txt" || fail "INSTALL.txt does not say how to check the files"

echo "release archive: $name.zip reproducible, ${#listed[@]} entries, checksums OK"
