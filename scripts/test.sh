#!/usr/bin/env bash
# Builds morva and runs every test: once in a release build and once built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVA_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure
# Which window kernels the agreement tests compared on this machine.
build/tests/morva_agreement_tests --gtest_filter='Kernels.EachAvailableKernelIsCompared' | grep 'kernels compared'
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVA_SANITIZE=ON -DMORVA_TESTS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
# Under the sanitizers every fast path runs some ten times slower: on a
# machine of fewer than 8 cores the agreement tests compare the kernels
# "off" and the widest one there (the release run above compared them all).
kernels=all
[ "$jobs" -lt 8 ] && kernels=ends
MORVA_AGREEMENT_KERNELS=$kernels build-sanitize/tests/morva_agreement_tests \
  --gtest_filter='Kernels.EachAvailableKernelIsCompared' | grep 'kernels compared' | sed 's/^/sanitizers: /'
MORVA_AGREEMENT_KERNELS=$kernels ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -j"$jobs" --output-on-failure
