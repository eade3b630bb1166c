#!/usr/bin/env bash
# modhost ended from outside while it works: each row starts a run that would go on for hours,
# waits until it is under way, sends a signal, and checks the exit status the shell sees and that
# nothing is left behind (no temporary file, no check process). With a RUNNER (the Windows build
# under Wine), SIGINT reaches modhost.exe as Ctrl-C; SIGTERM reaches no Windows code at all, so
# what it leaves behind is cleaned up by the system (files marked for deletion, job objects).
#
#   check-endings.sh MODHOST RESCALER_LIBRARY HANGING_DISPATCH_LIBRARY [RUNNER...]
set -uo pipefail

modhost=$1 rescaler=$2 hanging=$3
shift 3
runner=("$@")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/modhost-endings.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() { printf 'FAIL %s: %s\n' "$row" "$*" >&2; failures=$((failures + 1)); }

# A path as modhost sees it: Wine maps the root of the file system to drive Z.
as_given() { if [ ${#runner[@]} -gt 0 ]; then printf 'Z:%s' "$1"; else printf '%s' "$1"; fi; }

# Polls `condition` for up to `seconds`; true once it holds.
within() {
  local seconds=$1 tries
  shift
  for ((tries = seconds * 10; tries > 0; tries--)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

files_here() { [ -n "$(ls -A "$folder")" ]; }
no_files_here() { ! files_here; }
# Processes started for this row: their command lines name its folder.
row_processes() { ps -eo pid=,args= | grep -F -- "$folder" | grep -v -F 'grep -F' | awk '{ print $1 }'; }
check_process_here() { ps -eo args= | grep -F -- "$folder" | grep -q -e '--run-checks'; }
no_process_here() { [ -z "$(row_processes | grep -vx "$pid")" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# row NAME SIGNAL STATUS READY -- ARGUMENTS...: READY tells when the run is under way.
row() {
  row=$1
  local signal=$2 expected=$3 ready=$4
  shift 5
  folder=$scratch/$row
  mkdir -p "$folder"
  local arguments=() argument
  for argument in "$@"; do arguments+=("${argument//@/$folder}"); done
  "${runner[@]}" "$modhost" "${arguments[@]}" >"$scratch/$row.out" 2>"$scratch/$row.err" &
  pid=$!
  if ! within 120 "$ready"; then
    fail "did not get under way: $(cat "$scratch/$row.err")"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  kill -s "$signal" "$pid"
  if ! within 60 ended; then
    fail "still running a minute after SIG$signal"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "exit status $status instead of $expected after SIG$signal: $(cat "$scratch/$row.err")"
  # The system closes what a killed process held a moment after it has gone.
  within 10 no_files_here || fail "left behind: $(ls -A "$folder" | tr '\n' ' ')"
  if ! within 10 no_process_here; then
    fail "a process of the run is still there: $(row_processes | tr '\n' ' ')"
    row_processes | xargs -r kill -KILL 2>/dev/null
  fi
  rm -rf "$folder"
  [ "$failures" -gt 0 ] || printf 'ok   %s: exit status %s after SIG%s, nothing left behind\n' "$row" "$status" "$signal"
}

long_render=(render "$rescaler" --seconds 20000 --out "$(as_given @)/long.raw")
row interrupted-render INT 130 files_here -- "${long_render[@]}"
row terminated-render TERM 143 files_here -- "${long_render[@]}"

# validate's check process hangs in the module; ending validate ends it too. The library is
# copied beside the row's folder, so that the check's command line names the folder.
library_folder=$scratch/terminated-validate-library
mkdir -p "$library_folder" && cp "$hanging" "$library_folder/"
row terminated-validate TERM 143 check_process_here -- \
  validate "$(as_given "@-library/${hanging##*/}")" --only '^events\.audio-dispatch$' --timeout 3600 --seed 1

# A check process whose parent is gone before it could ask to end with it: it finds its
# standard error, the pipe only the parent reads, without a reader, and ends instead of hanging.
if [ ${#runner[@]} -eq 0 ]; then
  row=orphaned-check-process
  exec 9> >(:)
  within 10 bash -c '! kill -0 $1 2>/dev/null' _ $! || fail "the pipe's reader did not end"
  timeout 20 "$modhost" validate "$hanging" --run-checks events.audio-dispatch --seed 1 >/dev/null 2>&9
  status=$?
  exec 9>&-
  if [ "$status" -eq 1 ]; then
    printf 'ok   %s: exit status 1 at once\n' "$row"
  else
    fail "exit status $status instead of 1 (124: it hung)"
  fi
fi

[ "$failures" -eq 0 ]
