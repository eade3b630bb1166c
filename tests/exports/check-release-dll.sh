#!/usr/bin/env bash
# Checks a deliverable DLL as shipped: stripped of debug information, with that information in
# the file its .gnu_debuglink names (beside it, with the checksum the link records), and with a
# version resource that names the module, its file and the project's version. With a host, also
# checks that the product name is the display name the library itself reports.
#
#   check-release-dll.sh BINUTILS_PREFIX DLL DISPLAY_NAME VERSION [EMULATOR MODHOST]
#
# BINUTILS_PREFIX is e.g. /usr/bin/i686-w64-mingw32- (objdump, objcopy and windres follow it).
set -euo pipefail

tools=$1 dll=$2 display_name=$3 version=$4 emulator=${5:-} modhost=${6:-}
file_name=$(basename "$dll")
fail() { printf '%s: %s\n' "$dll" "$*" >&2; exit 1; }
[ -f "$dll" ] || fail "library not found"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

sections() { "${tools}objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ {print $2}'; }

# Stripped: no debug sections, no symbol table.
debug_sections=$(sections "$dll" | grep '^\.debug_' || true)
[ -z "$debug_sections" ] || fail "is not stripped: it holds $(echo $debug_sections)"
"${tools}objdump" -f "$dll" | grep -q 'HAS_SYMS' && fail "is not stripped: it holds a symbol table"

# The debug link: a NUL-terminated file name, padded to 4 bytes, then the file's CRC-32.
sections "$dll" | grep -qx '\.gnu_debuglink' || fail "has no .gnu_debuglink section"
"${tools}objcopy" --dump-section .gnu_debuglink="$scratch/link" "$dll" "$scratch/copy"
linked_name=$(tr '\0' '\n' <"$scratch/link" | head -n 1)
[ "$linked_name" = "$file_name.debug" ] || fail "links debug file '$linked_name', expected '$file_name.debug'"
debug_file=$(dirname "$dll")/$linked_name
[ -f "$debug_file" ] || fail "its debug file $debug_file is missing"
sections "$debug_file" | grep -qx '\.debug_info' || fail "its debug file holds no .debug_info"
link_size=$(stat -c %s "$scratch/link")
linked_crc=$(tail -c 4 "$scratch/link" | od -An -tx4 | tr -d ' \n')
# gzip's trailer carries the same CRC-32 of the uncompressed bytes, little-endian.
actual_crc=$(gzip -c <"$debug_file" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' \n')
[ "$link_size" -ge 8 ] && [ "$linked_crc" = "$actual_crc" ] \
  || fail "its debug link records CRC $linked_crc but $debug_file has $actual_crc (a debugger would refuse it)"

# The version resource, read back by the resource compiler.
"${tools}windres" -i "$dll" -O rc >"$scratch/resource.rc" 2>"$scratch/windres.err" \
  || fail "has no readable resources: $(cat "$scratch/windres.err")"
grep -q '^1 VERSIONINFO' "$scratch/resource.rc" || fail "has no version resource"
value() { sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\r*$/\1/p" "$scratch/resource.rc"; }
expect() { # field, expected text
  local got
  got=$(value "$1")
  [ "$got" = "$2" ] || fail "version resource: $1 is '$got', expected '$2'"
}
expect ProductName "$display_name"
expect OriginalFilename "$file_name"
expect FileVersion "$version"
expect ProductVersion "$version"
[ -n "$(value FileDescription)" ] || fail "version resource: FileDescription is empty"
IFS=. read -r major minor patch tweak <<<"$version"
numbers="${major:-0}, ${minor:-0}, ${patch:-0}, ${tweak:-0}"
grep -q "^ *FILEVERSION $numbers\r*$" "$scratch/resource.rc" \
  || fail "version resource: FILEVERSION is not $numbers: $(grep FILEVERSION "$scratch/resource.rc")"
grep -q "^ *PRODUCTVERSION $numbers\r*$" "$scratch/resource.rc" \
  || fail "version resource: PRODUCTVERSION is not $numbers"
grep -q '^ *FILETYPE 0x2\r*$' "$scratch/resource.rc" || fail "version resource: FILETYPE is not a DLL (0x2)"

if [ -n "$modhost" ]; then
  reported=$("$emulator" "$modhost" info "$dll" --json | tr -d '\r' \
    | sed -n 's/^ *"displayName": "\(.*\)",*$/\1/p')
  [ "$reported" = "$display_name" ] \
    || fail "version resource names the product '$display_name', but the library reports '$reported'"
fi

echo "$dll: stripped, debug information in $linked_name (CRC $actual_crc), version resource" \
     "'$display_name' $version, '$(value FileDescription)'"
