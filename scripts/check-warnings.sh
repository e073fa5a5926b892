#!/usr/bin/env bash
# Builds the programs (src/ and tools/, without the tests) with GCC and with
# Clang, each with MORVA_WERROR=ON: -Wall -Wextra -Wconversion -Werror. Both
# compilers are tried, so that one run shows the warnings of each; the exit
# status is 1 when either build fails.
# JOBS sets the number of parallel compilations (default: every processor).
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
  if cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
       -DMORVA_TESTS=OFF -DMORVA_WERROR=ON >/dev/null &&
     cmake --build "$dir" -j"$jobs"; then
    echo "== $compiler: no warnings"
  else
    failed+=("$compiler")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "== warnings stop the build with: ${failed[*]}" >&2
  exit 1
fi
