#!/usr/bin/env bash
# Builds the Debian package with CPack, checks it with lintian (any error or
# warning fails), unpacks it into a scratch root with dpkg -x and checks that
# the installed programs convert the sample exactly as the build's binary
# does; checks cmake --install on the way.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

installed=(bin/morva bin/morva-corpus bin/morva-export share/man/man1/morva.1.gz share/man/man1/morva-corpus.1.gz
  share/man/man1/morva-export.1.gz
  share/doc/morva/copyright share/doc/morva/changelog.gz
  share/bash-completion/completions/morva share/bash-completion/completions/morva-corpus)
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for file in "${installed[@]}"; do
  [ -e "$scratch/prefix/$file" ] || { echo "cmake --install did not install $file" >&2; exit 1; }
done

rm -f "$build"/morva_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/morva_*.deb)
deb=${debs[0]}
# morva carries the part of ICU it uses, and morva-corpus leaves the
# normalisation to it: the package needs the C library, and no shared ICU;
# the window kernels take Highway's headers alone, so no libhwy either.
depends=$(dpkg-deb --field "$deb" Depends)
case "$depends" in
  *libicu*) echo "$deb: Depends names a shared ICU: '$depends'" >&2; exit 1 ;;
  *libhwy*) echo "$deb: Depends names a shared Highway: '$depends'" >&2; exit 1 ;;
  *libc6*) ;;
  *) echo "$deb: Depends lacks libc6: '$depends'" >&2; exit 1 ;;
esac
command -v lintian >/dev/null || { echo "lintian not found: run scripts/setup.sh --test" >&2; exit 1; }
# --fail-on none: lintian's status then tells only whether it could run.
tags=$(lintian --fail-on none --tag-display-limit 0 --display-info "$deb") ||
  { echo "lintian failed on $deb" >&2; exit 1; }
[ -z "$tags" ] || printf 'lintian:\n%s\n' "$tags"
if grep -q '^[EW]: ' <<<"$tags"; then
  echo "$deb: lintian reports errors or warnings" >&2
  exit 1
fi

dpkg -x "$deb" "$scratch/root"
for file in "${installed[@]}"; do
  [ -e "$scratch/root/usr/$file" ] || { echo "$deb does not hold /usr/$file" >&2; exit 1; }
done
# The gzip'ed pages are the pages of the source, and the newest changelog
# entry is the package's version.
for page in morva morva-corpus morva-export; do
  gzip -dc "$scratch/root/usr/share/man/man1/$page.1.gz" | cmp - "man/$page.1"
done
# Debian's bash-completion finds the completion of both commands where the
# package puts it.
for command in morva morva-corpus; do
  XDG_DATA_DIRS="$scratch/root/usr/share" bash -c \
    'source /usr/share/bash-completion/bash_completion && __load_completion "$1" && complete -p "$1"' \
    _ "$command" >/dev/null || { echo "bash-completion does not load the completion of $command" >&2; exit 1; }
done
version=$(dpkg-deb --field "$deb" Version)
logged=$(gzip -dc "$scratch/root/usr/share/doc/morva/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$logged" = "$version" ] || { echo "changelog's newest entry is $logged, the package is $version" >&2; exit 1; }

"$build/morva" corpus/sample-homer.txt "$scratch/built.txt"
"$scratch/root/usr/bin/morva" corpus/sample-homer.txt "$scratch/installed.txt"
cmp "$scratch/built.txt" "$scratch/installed.txt"

# The installed morva-corpus runs the morva beside it, not one on PATH.
mkdir "$scratch/source"
cp corpus/sample-homer.txt "$scratch/source/SAMPLE.TXT"
env PATH=/usr/bin:/bin "$scratch/root/usr/bin/morva-corpus" -q "$scratch/source" "$scratch/dest"
cmp "$scratch/built.txt" "$scratch/dest/SAMPLE.txt"
# Its --nfc is that of the installed morva.
"$build/morva" --nfc corpus/sample-homer.txt "$scratch/built-nfc.txt"
env PATH=/usr/bin:/bin "$scratch/root/usr/bin/morva-corpus" -q --nfc "$scratch/source" "$scratch/dest-nfc"
cmp "$scratch/built-nfc.txt" "$scratch/dest-nfc/SAMPLE.txt"
echo "package test passed: $deb (Depends: $depends)"
