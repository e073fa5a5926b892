#!/usr/bin/env bash
# Builds the Debian packages with CPack (morva: the programs; libmorva1: the
# shared library; libmorva-dev: its headers, pkg-config file, CMake package
# and manual page; python3-morva: the Python module), checks each with
# lintian (any error or warning fails, and a library without a symbols
# file) and their dependencies with apt's simulated install, unpacks them
# into a scratch root with dpkg -x and checks what they installed there:
# the programs convert the sample exactly as the build's binary does, C
# programs built with the installed header and pkg-config or CMake's
# find_package alone convert it too (and dpkg-shlibdeps finds the version
# of libmorva1 they need by its symbols file), and Debian's
# python3 imports the installed module and converts with it. Checks cmake
# --install on the way. Nothing is installed on the machine itself.
# JOBS sets the number of parallel compilations (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVA_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
python_dir=lib/python3/dist-packages/morva
python_module=$(cd "$build/python/morva" && echo _morva.*.so)

# What each package installs under /usr (or cmake --install under its prefix).
declare -A holds=(
  [morva]="bin/morva bin/morva-corpus bin/morva-export share/man/man1/morva.1.gz share/man/man1/morva-corpus.1.gz
    share/man/man1/morva-export.1.gz share/bash-completion/completions/morva share/bash-completion/completions/morva-corpus"
  [libmorva1]="$libdir/libmorva.so.1"
  [libmorva-dev]="include/morva/morva.h include/morva/morva_c.h $libdir/libmorva.so $libdir/pkgconfig/morva.pc
    $libdir/cmake/morva/morvaConfig.cmake $libdir/cmake/morva/morvaConfigVersion.cmake
    $libdir/cmake/morva/morvaTargets.cmake share/man/man3/libmorva.3.gz"
  [python3-morva]="$python_dir/__init__.py $python_dir/$python_module $python_dir/_morva.pyi $python_dir/py.typed"
)
packages=(morva libmorva1 libmorva-dev python3-morva)
for package in "${packages[@]}"; do
  holds[$package]+=" share/doc/$package/copyright share/doc/$package/changelog.gz"
done

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for package in "${packages[@]}"; do
  for file in ${holds[$package]}; do
    [ -e "$scratch/prefix/$file" ] || { echo "cmake --install did not install $file" >&2; exit 1; }
  done
done

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(morva VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
declare -A debs
for package in "${packages[@]}"; do
  debs[$package]=$(echo "$build/${package}_${version}_"*.deb)
  [ -f "${debs[$package]}" ] || { echo "cpack made no package $package $version" >&2; exit 1; }
  [ "$(dpkg-deb --field "${debs[$package]}" Version)" = "$version" ]
done

# The dependencies each package must state (a pattern) and must not.
depends_of() { dpkg-deb --field "${debs[$1]}" Depends; }
expect_depends() {
  local package=$1 pattern=$2 depends
  depends=$(depends_of "$package")
  [[ "$depends" == $pattern ]] || { echo "$package: Depends '$depends' lacks $pattern" >&2; exit 1; }
}
# morva carries the part of ICU it uses, and morva-corpus leaves the
# normalisation to it: the programs need the C library, and no shared ICU;
# the window kernels take Highway's headers alone, so no libhwy either.
# The shared library and the module are shared objects, which cannot take
# ICU's archive (its code is not position-independent): they link the
# shared ICU, and dpkg-shlibdeps names it.
case "$(depends_of morva)" in
  *libicu* | *libhwy*) echo "morva: Depends names a shared ICU or Highway: '$(depends_of morva)'" >&2; exit 1 ;;
esac
expect_depends morva '*libc6*'
expect_depends libmorva1 '*libc6*libicu*libstdc++6*'
expect_depends libmorva-dev "*libmorva1 (= $version)*"
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
expect_depends python3-morva "*python3 (>= $python_version~)*libicu*"
# libmorva1 runs ldconfig by Debian's trigger, not by maintainer scripts,
# and its shlibs file names it for the SONAME libmorva.so.1.
control=$(dpkg-deb --ctrl-tarfile "${debs[libmorva1]}" | tar -t)
if grep -Eq 'post(inst|rm)' <<<"$control"; then echo "libmorva1 has maintainer scripts" >&2; exit 1; fi
[ "$(dpkg-deb --info "${debs[libmorva1]}" triggers)" = "activate-noawait ldconfig" ]
[ "$(dpkg-deb --info "${debs[libmorva1]}" shlibs)" = "libmorva 1 libmorva1 (>= $version)" ]
# Its symbols file lists every C function of the library by its version.
symbols=$(dpkg-deb --info "${debs[libmorva1]}" symbols)
[ "$(head -n1 <<<"$symbols")" = "libmorva.so.1 libmorva1 #MINVER#" ]
grep -qx ' morva_convert_file@LIBMORVA_1 1.9' <<<"$symbols" ||
  { echo "libmorva1's symbols file lacks morva_convert_file" >&2; exit 1; }
# A Debian machine can install all four: every dependency is there.
simulated=$(apt-get install --simulate -q "${debs[@]/#/./}" 2>&1) ||
  { printf '%s\n' "$simulated" >&2; echo "apt cannot install the packages" >&2; exit 1; }
if grep -q '^Remv' <<<"$simulated"; then printf '%s\n' "$simulated" >&2; exit 1; fi

command -v lintian >/dev/null || { echo "lintian not found: run scripts/setup.sh --test" >&2; exit 1; }
for package in "${packages[@]}"; do
  # --fail-on none: lintian's status then tells only whether it could run.
  tags=$(lintian --fail-on none --tag-display-limit 0 --display-info "${debs[$package]}" 2>/dev/null) ||
    { echo "lintian failed on ${debs[$package]}" >&2; exit 1; }
  [ -z "$tags" ] || printf 'lintian:\n%s\n' "$tags"
  # A shared library without a symbols file is only an informational tag,
  # but dpkg-shlibdeps needs that file for the version a program needs.
  if grep -q '^[EW]: \|no-symbols-control-file' <<<"$tags"; then
    echo "${debs[$package]}: lintian reports errors or warnings" >&2
    exit 1
  fi
done

root=$scratch/root
for package in "${packages[@]}"; do
  dpkg -x "${debs[$package]}" "$root"
  for file in ${holds[$package]}; do
    [ -e "$root/usr/$file" ] || { echo "${debs[$package]} does not hold /usr/$file" >&2; exit 1; }
  done
  # The newest changelog entry is the package's version.
  logged=$(gzip -dc "$root/usr/share/doc/$package/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  [ "$logged" = "$version" ] || { echo "$package: changelog's newest entry is $logged, not $version" >&2; exit 1; }
done
# The gzip'ed pages are the pages of the source.
for page in man1/morva.1 man1/morva-corpus.1 man1/morva-export.1 man3/libmorva.3; do
  gzip -dc "$root/usr/share/man/$page.gz" | cmp - "man/${page#*/}"
done
# Debian's bash-completion finds the completion of both commands where the
# package puts it.
for command in morva morva-corpus; do
  XDG_DATA_DIRS="$root/usr/share" bash -c \
    'source /usr/share/bash-completion/bash_completion && __load_completion "$1" && complete -p "$1"' \
    _ "$command" >/dev/null || { echo "bash-completion does not load the completion of $command" >&2; exit 1; }
done

"$build/morva" corpus/sample-homer.txt "$scratch/built.txt"
"$root/usr/bin/morva" corpus/sample-homer.txt "$scratch/installed.txt"
cmp "$scratch/built.txt" "$scratch/installed.txt"

# The installed morva-corpus runs the morva beside it, not one on PATH.
mkdir "$scratch/source"
cp corpus/sample-homer.txt "$scratch/source/SAMPLE.TXT"
env PATH=/usr/bin:/bin "$root/usr/bin/morva-corpus" -q "$scratch/source" "$scratch/dest"
cmp "$scratch/built.txt" "$scratch/dest/SAMPLE.txt"
# Its --nfc is that of the installed morva.
"$build/morva" --nfc corpus/sample-homer.txt "$scratch/built-nfc.txt"
env PATH=/usr/bin:/bin "$root/usr/bin/morva-corpus" -q --nfc "$scratch/source" "$scratch/dest-nfc"
cmp "$scratch/built-nfc.txt" "$scratch/dest-nfc/SAMPLE.txt"

# The shared library exports its interfaces alone: the C functions and the
# names of namespace libmorva (with their type information and vtables).
library=$root/usr/$libdir/libmorva.so.1
[ "$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')" = libmorva.so.1 ]
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sed 's/@.*//')
grep -qx morva_convert_file <<<"$exported"
others=$(grep -Ev '^(morva_[a-z_]+|_ZN8libmorva.*|_ZT[ISV]N8libmorva.*|LIBMORVA_1)$' <<<"$exported" || true)
[ -z "$others" ] || { printf 'libmorva.so.1 exports more than its interfaces:\n%s\n' "$others" >&2; exit 1; }
if grep -qx morva_options <<<"$exported"; then echo "libmorva.so.1 exports morva_options" >&2; exit 1; fi

# C programs on the installed files alone: the library's own test program
# and the example of libmorva(3), built with pkg-config's flags (the
# pkg-config file finds the root it was unpacked into) and run with the
# installed library.
"$build/morva" -y -z corpus/sample-homer.txt "$scratch/cited.txt"
"$build/morva" -y -z --nfc corpus/sample-homer.txt "$scratch/cited-nfc.txt"
export PKG_CONFIG_PATH=$root/usr/$libdir/pkgconfig
flags=$(pkg-config --cflags --libs morva)
[ "$(realpath "$(pkg-config --variable=includedir morva)")" = "$(realpath "$root/usr/include")" ] ||
  { echo "pkg-config gives '$flags', not the headers in $root" >&2; exit 1; }
# The example is the first .EX block of the page's EXAMPLES, unescaped.
awk '/^\.SH EXAMPLES/ { section = 1 } section && /^\.EE/ { exit } example { print } section && /^\.EX/ { example = 1 }' \
  man/libmorva.3 | sed 's/\\-/-/g; s/\\e/\\/g' >"$scratch/example.c"
grep -q 'int main' "$scratch/example.c"
for program in tests/library/convert_file.c "$scratch/example.c"; do
  # shellcheck disable=SC2086 # the flags are words
  cc -std=c11 -Wall -Wextra -Werror -o "$scratch/program" "$program" $flags
  LD_LIBRARY_PATH=$root/usr/$libdir ldd "$scratch/program" | grep -q "libmorva.so.1 => $root/"
  case $program in
    */convert_file.c) LD_LIBRARY_PATH=$root/usr/$libdir "$scratch/program" corpus/sample-homer.txt -y -z >"$scratch/got.txt"
      cmp "$scratch/cited.txt" "$scratch/got.txt" ;;
    *) LD_LIBRARY_PATH=$root/usr/$libdir "$scratch/program" corpus/sample-homer.txt >"$scratch/got.txt"
      cmp "$scratch/cited-nfc.txt" "$scratch/got.txt" ;;
  esac
done
# dpkg-shlibdeps finds, by the symbols file of libmorva1, the package and
# the version that such a program needs, with no warning: the program is
# put in a package directory of its own beside the unpacked libmorva1, as
# in a source package that builds both.
shlibdeps=$scratch/shlibdeps
mkdir -p "$shlibdeps/debian/libmorva1" "$shlibdeps/debian/user/DEBIAN" "$shlibdeps/debian/user/usr/bin"
dpkg-deb --raw-extract "${debs[libmorva1]}" "$shlibdeps/debian/libmorva1"
cp "$scratch/program" "$shlibdeps/debian/user/usr/bin/program"
printf 'Source: morva\n\nPackage: libmorva1\nArchitecture: any\n\nPackage: user\nArchitecture: any\n' \
  >"$shlibdeps/debian/control"
needed=$(cd "$shlibdeps" && dpkg-shlibdeps -O -l"debian/libmorva1/usr/$libdir" -edebian/user/usr/bin/program 2>&1) ||
  { printf '%s\n' "$needed" >&2; exit 1; }
[[ "$needed" == "shlibs:Depends="*"libmorva1 (>= 1.9)"* ]] && ! grep -q warning <<<"$needed" ||
  { printf 'dpkg-shlibdeps gives:\n%s\n' "$needed" >&2; exit 1; }

# The same program through the CMake package.
mkdir "$scratch/cmake-user"
cat >"$scratch/cmake-user/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.22)
project(convert_file C)
find_package(morva $version REQUIRED)
add_executable(convert_file $PWD/tests/library/convert_file.c)
target_link_libraries(convert_file PRIVATE morva::morva)
EOF
cmake -S "$scratch/cmake-user" -B "$scratch/cmake-user/build" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_SKIP_RPATH=ON >/dev/null
cmake --build "$scratch/cmake-user/build" >/dev/null
LD_LIBRARY_PATH=$root/usr/$libdir "$scratch/cmake-user/build/convert_file" corpus/sample-homer.txt -y -z >"$scratch/got.txt"
cmp "$scratch/cited.txt" "$scratch/got.txt"

# Debian's python3 imports the installed module (not the build's) and
# converts as morva --nfc does.
PYTHONPATH=$root/usr/lib/python3/dist-packages /usr/bin/python3 -s -c '
import pathlib, sys
import morva
root, sample, output = sys.argv[1:]
assert morva.__file__.startswith(root), morva.__file__
pathlib.Path(output).write_text(morva.convert(pathlib.Path(sample).read_bytes()), encoding="utf-8")
' "$root" corpus/sample-homer.txt "$scratch/python.txt"
cmp "$scratch/built-nfc.txt" "$scratch/python.txt"
echo "package test passed: ${debs[*]}"
