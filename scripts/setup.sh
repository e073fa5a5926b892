#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for morva. Safe to run again:
# it installs only what is missing.
#   scripts/setup.sh          what building the programs needs
#   scripts/setup.sh --test   also the test, package and fuzz tools
set -euo pipefail
build_packages=(cmake make g++ libicu-dev nlohmann-json3-dev libhwy-dev)
test_packages=(libgtest-dev python3 python3-dev pybind11-dev pkgconf python3-pandas python3-pytest libxml2-utils jing groff-base dpkg-dev file lintian bash-completion clang libclang-rt-14-dev)
case "${1:-}" in
  "") wanted=("${build_packages[@]}") ;;
  --test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac
need=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
