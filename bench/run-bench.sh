#!/bin/sh
# Builds and runs the rescaler benchmark suite twice: natively (preset "bench", Google
# Benchmark) and as the 32-bit Windows build under Wine (the real "Vintu Rescaler.dll"), each
# ending with its tables of ns per sample and ratios to memcpy, to the scalar loop and to the
# in-range case.
#
#   bench/run-bench.sh [Google Benchmark flags for the native run, e.g. --benchmark_filter=1024]
#
# BENCH_NATIVE_DIR, BENCH_MINGW_DIR: build folders (default build/bench, build/bench-mingw).
# BENCH_NATIVE=0 or BENCH_WINDOWS=0 skips that half. BENCH_JOBS: build jobs (default 2).
# BENCH_WINDOWS_FILTER: only the Windows cases whose "kind/size/variant" contains it, e.g.
# "1024/module".
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
native_dir=${BENCH_NATIVE_DIR:-$root/build/bench}
mingw_dir=${BENCH_MINGW_DIR:-$root/build/bench-mingw}
jobs=${BENCH_JOBS:-2}

if [ "${BENCH_NATIVE:-1}" != 0 ]; then
  (cd "$root" && cmake --preset bench -B "$native_dir" >/dev/null)
  cmake --build "$native_dir" --target rescaler_bench -j "$jobs"
fi
if [ "${BENCH_WINDOWS:-1}" != 0 ]; then
  cmake -S "$root" -B "$mingw_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DMODULES_BUILD_BENCH=ON -DMODULES_BUILD_TESTS=OFF >/dev/null
  cmake --build "$mingw_dir" --target rescaler_bench -j "$jobs"
fi

status=0
if [ "${BENCH_NATIVE:-1}" != 0 ]; then
  echo "== native =="
  (cd "$native_dir/bin" && ./rescaler_bench "$@") || status=1
fi
if [ "${BENCH_WINDOWS:-1}" != 0 ]; then
  echo "== 32-bit Windows build under Wine =="
  (cd "$mingw_dir/bin" && "$root/cmake/wine-run.sh" ./rescaler_bench.exe ${BENCH_WINDOWS_FILTER:+"$BENCH_WINDOWS_FILTER"}) || status=1
fi
exit $status
