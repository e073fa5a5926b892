#!/usr/bin/env bash
# Installs what building and testing morva needs and a fresh Debian machine
# may lack. Safe to run again: it installs only what is missing.
set -euo pipefail
need=()
for pkg in cmake g++ libgtest-dev libicu-dev nlohmann-json3-dev pkg-config python3 groff-base dpkg-dev file clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
