#!/bin/sh
# Runs a Windows program under 32-bit Wine, quietly, in a prefix of its own.
export WINEDEBUG=-all
export WINEARCH=win32
export WINEPREFIX="${MODULES_WINEPREFIX:-$HOME/.wine-modules32}"
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
exec wine "$@"
