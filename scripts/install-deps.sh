#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run command need.
# Only packages that are missing are installed, so a second run costs nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git mold
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-pdf-dev qt6-svg-dev
  qcoro-qt6-dev nlohmann-json3-dev libcpp-httplib-dev libzxing-dev
  qtkeychain-qt6-dev libflatbuffers-dev flatbuffers-compiler
  libcurl4-openssl-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libssl-dev libbenchmark-dev libfontconfig-dev
  libgl-dev libxkbcommon-dev
  fonts-dejavu-core fonts-material-design-icons-iconfont
  xvfb xauth x11-utils curl iproute2
  clang clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine64 wine
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
