#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing), then
# configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

source "scripts/lib/packages.sh"
install_missing build-essential cmake pkg-config libsdl2-dev libxmp-dev libpng-dev \
  libcli11-dev libfreetype-dev fonts-dejavu-core libgtest-dev \
  libgmock-dev libbenchmark-dev ffmpeg openmpt123 sox xvfb xauth \
  clang libclang-rt-14-dev valgrind xdotool \
  emscripten dpkg-dev python3 chromium chromium-driver \
  debhelper lintian zip unzip debootstrap mingw-w64 wine64 wine

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
