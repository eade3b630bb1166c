#!/usr/bin/env bash
# Reads a module library's export and import tables and checks that it exports exactly the
# two entry points and, on Windows, imports nothing beyond the kernel and the C runtime.
#
#   check-library-tables.sh pe OBJDUMP LIBRARY     (32-bit Windows DLL)
#   check-library-tables.sh elf NM LIBRARY         (native shared object)
set -euo pipefail

kind=$1 tool=$2 library=$3
expected_exports=$'getModuleProperties\nmakeModule'
fail() { printf '%s: %s\n' "$library" "$*" >&2; exit 1; }

[ -f "$library" ] || fail "library not found"

case "$kind" in
pe)
  dump=$("$tool" -p "$library")
  grep -q '^Magic.*010b' <<<"$dump" || grep -q 'PE32$\|pei-i386' <<<"$("$tool" -f "$library")" \
    || fail "not a 32-bit PE image"
  exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF; next} on {exit}' <<<"$dump" | sort)
  imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $NF}' | sort -u)
  [ "$exports" = "$expected_exports" ] || fail "exports are [$(echo $exports)], expected [$(echo $expected_exports)]"
  unexpected=$(grep -vix -e KERNEL32.dll -e msvcrt.dll <<<"$imports" || true)
  [ -z "$unexpected" ] || fail "imports $(echo $unexpected) beyond KERNEL32.dll and msvcrt.dll"
  echo "$library: exports [$(echo $exports)], imports [$(echo $imports)]"
  ;;
elf)
  exports=$("$tool" -D --defined-only "$library" | awk '$2 ~ /^[TtWi]$/ {print $3}' | sort)
  [ "$exports" = "$expected_exports" ] || fail "exports are [$(echo $exports)], expected [$(echo $expected_exports)]"
  echo "$library: exports [$(echo $exports)]"
  ;;
*) fail "unknown kind $kind" ;;
esac
