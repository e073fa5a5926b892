#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds a C program with the
# installed header and `pkg-config --cflags --libs morva` alone, and checks
# that it converts the sample as the morva program does, and that its
# errors come back as codes with messages.
#   installed_c_program.sh BUILD_DIR SOURCE_DIR MORVA_BINARY
set -euo pipefail
build=$1 source=$2 morva=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
pc=$(dirname "$(find "$scratch/prefix" -name morva.pc | head -1)")
flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs morva)
# The installed library is shared: the program finds it in the scratch prefix.
export LD_LIBRARY_PATH=$(PKG_CONFIG_PATH=$pc pkg-config --variable=libdir morva)
cc -std=c11 -Wall -Wextra -Werror -o "$scratch/convert_file" "$source/tests/library/convert_file.c" $flags
sample=$source/corpus/sample-homer.txt
"$morva" -y -z "$sample" "$scratch/expected.txt"
"$scratch/convert_file" "$sample" -y -z >"$scratch/got.txt"
cmp "$scratch/expected.txt" "$scratch/got.txt"
# A bad option and a missing file: error codes 1 and 2, with the word and the file named.
status=0; "$scratch/convert_file" "$sample" -q 2>"$scratch/err" >/dev/null || status=$?
[ "$status" -eq 1 ] && grep -q '^error 1: unknown option: "-q"$' "$scratch/err" || { cat "$scratch/err"; exit 1; }
status=0; "$scratch/convert_file" "$scratch/missing" 2>"$scratch/err" >/dev/null || status=$?
[ "$status" -eq 1 ] && grep -q "^error 2: $scratch/missing: No such file or directory$" "$scratch/err" || { cat "$scratch/err"; exit 1; }
echo "installed C program converts as morva does"
