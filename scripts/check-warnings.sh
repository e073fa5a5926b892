#!/usr/bin/env bash
# Builds the programs (src/ and tools/, without the tests) with GCC and with
# Clang, each with MORVA_WERROR=ON: -Wall -Wextra -Wconversion -Werror. Both
# compilers are tried, and each build goes on past a failing file, so that
# one run shows the warnings of every file it can compile (a target that
# needs a failed one, such as morva-corpus after morva, is not built); the
# exit status is 1 when either build fails.
# JOBS sets the number of parallel compilations (default: every processor).
# CI runs it, so every file of src/ and tools/ stays clean.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
failed=()

for compiler in gcc clang; do
  case $compiler in
    gcc) cxx=g++ ;;
    clang) cxx=clang++ ;;
  esac
  dir=build-$compiler-werror
  echo "== $compiler ($cxx) in $dir"
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
       -DMORVA_TESTS=OFF -DMORVA_WERROR=ON >/dev/null; then
    failed+=("$compiler")
    continue
  fi
  # Keep going after a failed compilation: make -k, ninja -k 0.
  case $(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt") in
    Ninja*) keep_going=(-k 0) ;;
    *Makefiles) keep_going=(-k) ;;
    *) keep_going=() ;;
  esac
  if cmake --build "$dir" -j"$jobs" -- "${keep_going[@]}"; then
    echo "== $compiler: no warnings"
  else
    failed+=("$compiler")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "== warnings stop the build with: ${failed[*]}" >&2
  exit 1
fi
