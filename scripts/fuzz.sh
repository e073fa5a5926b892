#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes them for SECONDS seconds (default
# 60) side by side on up to 8 cores: the converter (morva_fuzz, seeds in
# fuzz/seeds/) on half of them, the reader of a disc's index files
# (morva_fuzz_tables, seeds in fuzz/seeds-tables/) on the rest, at least one
# core each. New inputs go to build-fuzz/corpus-TARGET/, failing inputs to
# build-fuzz/findings/; the script fails when there are any. Replay one with
#   build-fuzz/fuzz/morva_fuzz build-fuzz/findings/crash-...
# (or morva_fuzz_tables for the findings of that target, named tables-*).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVA_FUZZ=ON -DMORVA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morva_fuzz morva_fuzz_tables

cores=$(nproc)
[ "$cores" -gt 8 ] && cores=8
tables_workers=$((cores / 2))
[ "$tables_workers" -lt 1 ] && tables_workers=1
morva_workers=$((cores - tables_workers))
[ "$morva_workers" -lt 1 ] && morva_workers=1
mkdir -p "$build/corpus-morva" "$build/corpus-tables" "$build/findings" "$build/logs-morva" "$build/logs-tables"
rm -f "$build"/logs-*/fuzz-*.log

# fuzz TARGET WORKERS SEEDS PREFIX MAX_LEN: one libFuzzer run in its own log directory.
fuzz() {
  local target=$1 workers=$2 seeds=$3 prefix=$4 max_len=$5 name=${1#morva_fuzz}
  name=${name#_}
  (cd "$build/logs-${name:-morva}" &&
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
      "$build/fuzz/$target" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
      -close_fd_mask=2 -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$prefix" "$build/corpus-${name:-morva}" "$seeds")
}

status=0
fuzz morva_fuzz "$morva_workers" "$root/fuzz/seeds" "" 20000 &
morva_pid=$!
fuzz morva_fuzz_tables "$tables_workers" "$root/fuzz/seeds-tables" "tables-" 8192 &
tables_pid=$!
wait "$morva_pid" || status=$?
wait "$tables_pid" || status=$?

# The last status line of every job: executions, coverage, features.
grep -h 'DONE\|ERROR\|invariant failed' "$build"/logs-*/fuzz-*.log || true
findings=$(find "$build/findings" -type f | wc -l)
echo "fuzz: $morva_workers + $tables_workers jobs of $seconds s, $findings finding(s) in $build/findings"
if [ "$findings" -gt 0 ] || [ "$status" -ne 0 ]; then
  exit 1
fi
