#!/bin/sh
# Runs one libFuzzer program for a bounded time: run-fuzzer.sh PROGRAM SECONDS MAX_LEN WORK SEEDS
# The environment variable FUZZ_SECONDS overrides SECONDS. New inputs go to WORK; the seeds in
# SEEDS are only read. Any crash, leak, sanitizer report or hang fails the run, and the input
# that caused it is saved beside WORK as WORK-crash-<hash> (or -leak-, -timeout-, -oom-).
set -eu
program=$1
seconds=${FUZZ_SECONDS:-$2}
max_len=$3
work=$4
seeds=$5
mkdir -p "$work"
exec "$program" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work-" "$work" "$seeds"
