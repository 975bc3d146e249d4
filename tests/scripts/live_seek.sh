#!/usr/bin/env bash
# The live window's seeks, pauses and frame steps (tests/live_seek_test.cpp)
# on a virtual X display with SDL's dummy audio driver: the frame presented
# after each seek is the whole show's, the music follows. Prints the seek
# figures.
# usage: live_seek.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
test_exe=$3/live_seek_test
[[ -x $test_exe ]] || { echo "no $test_exe"; exit 1; }
export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
source "$(dirname "$0")/lib/xvfb.sh"
in_xvfb "$test_exe"
