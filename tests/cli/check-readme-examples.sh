#!/usr/bin/env bash
# Runs the README's modhost examples as they stand, in a scratch copy of the dist/ layout made
# from a build's programs and libraries: every line must succeed. The line that runs the Windows
# build under Wine runs only when a Windows build folder is given.
#
#   check-readme-examples.sh README.md NATIVE_BIN_DIR [WINDOWS_BIN_DIR]
set -euo pipefail

readme=$1
native=$(cd "$2" && pwd)
windows=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/dist/native"
cp "$native/modhost" "$native"/*.so "$scratch/dist/native/"
if [ -n "$windows" ] && [ -f "$windows/modhost.exe" ]; then
  cp "$windows/modhost.exe" "$windows"/*.dll "$scratch/dist/"
else
  windows=
fi

# The first ```sh block after "### Examples".
awk '/^### Examples/ { found = 1 } found && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' \
  "$readme" >"$scratch/examples.sh"
[ -s "$scratch/examples.sh" ] || { echo "no examples found in $readme" >&2; exit 1; }
if [ -z "$windows" ]; then
  sed -i '/^wine /d' "$scratch/examples.sh"
else
  sed -i "s|^wine |$(cd "$(dirname "$0")/../.." && pwd)/cmake/wine-run.sh |" "$scratch/examples.sh"
fi

cd "$scratch"
echo "running the README's examples:"
sed 's/^/  /' examples.sh
bash -euo pipefail examples.sh >examples.out 2>&1 || {
  echo "an example failed; what they printed:" >&2
  cat examples.out >&2
  exit 1
}
echo "all examples ran"
