#!/usr/bin/env bash
# Builds the libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes the converter for SECONDS seconds
# (default 60) on up to 8 cores, starting from the seeds of fuzz/seeds/.
# New inputs go to build-fuzz/corpus/, failing inputs to build-fuzz/findings/;
# the script fails when there are any. Replay one with
#   build-fuzz/fuzz/morva_fuzz build-fuzz/findings/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVA_FUZZ=ON -DMORVA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morva_fuzz

workers=$(nproc)
[ "$workers" -gt 8 ] && workers=8
mkdir -p "$build/corpus" "$build/findings"
cd "$build"
rm -f fuzz-*.log
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  ./fuzz/morva_fuzz -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
  -close_fd_mask=2 -max_len=20000 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$build/findings/" "$build/corpus" "$root/fuzz/seeds" || status=$?

# The last status line of every job: executions, coverage, features.
grep -h 'DONE\|ERROR\|invariant failed' fuzz-*.log || true
findings=$(find "$build/findings" -type f | wc -l)
echo "fuzz: $workers jobs of $seconds s, $findings finding(s) in $build/findings"
if [ "$findings" -gt 0 ] || [ "$status" -ne 0 ]; then
  exit 1
fi
