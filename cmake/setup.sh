#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when missing.
# Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3
  ccache  # the compiler cache the build uses when it is there
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libbullet-dev libavcodec-dev libavutil-dev liblua5.1-0-dev
  libpng-dev libfreetype-dev fonts-dejavu-core fonts-ipafont-gothic
  clang libfuzzer-14-dev
  lld  # the linker the build uses when it is there
  libexpat1-dev
  lame libmpg123-dev  # layer III test data and the decoder it is compared with
  libosmesa6-dev  # only the graphics benchmark, which compares with llvmpipe
  imagemagick  # an independent reader of the screenshot tiles
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
