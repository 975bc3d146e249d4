#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing), then
# configures and builds into build/ (or $BUILD_DIR).
# usage: bash scripts/setup.sh [--program] [CMAKE_ARGUMENTS...]
#   --program  only what building and running the program needs, and the
#              program alone (build/moonlark): no tests, tools or benchmarks.
#              A build directory that already has the tests keeps them.
# Without --program: everything the tests need, and every target.
set -euo pipefail
cd "$(dirname "$0")/.."
source "scripts/lib/packages.sh"

program_only=0
if [[ ${1:-} == --program ]]; then
  program_only=1
  shift
fi

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Release}
if ((program_only)); then
  install_missing "${program_packages[@]}"
  tests=OFF
  # Keep a full build directory full: turning the tests off there would only
  # make the next test run configure again.
  grep -qs '^MOONLARK_TESTS:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt" && tests=ON
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DMOONLARK_TESTS="$tests" "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target moonlark
else
  install_missing "${program_packages[@]}" "${test_packages[@]}"
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DMOONLARK_TESTS=ON "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
fi
