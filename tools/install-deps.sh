#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang libclang-rt-14-dev ccache
  libsdl2-dev libgl-dev libgl1-mesa-dri libegl-mesa0 mesa-utils
  libopenal-dev libopenal-data libsndfile1-dev libopenmpt-dev
  libstb-dev fonts-liberation fontconfig
  libgtk-3-dev libx11-dev libxtst-dev locales
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
