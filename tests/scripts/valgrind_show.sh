#!/usr/bin/env bash
# The release build under valgrind memcheck: the whole offline show (all
# 9447 frames drawn, the music loaded) with the last 50 frames written as
# PNGs, and a start-up failure. No invalid access, no uninitialised value
# deciding a branch, no leak of any kind. About 20-30 s.
# usage: valgrind_show.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
vg=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all
    --errors-for-leak-kinds=all --track-origins=yes -q)
check() {  # label expected command...
  local label=$1 expected=$2; shift 2
  set +e
  "${vg[@]}" "$@" > "$work/out" 2> "$work/err"
  local code=$?
  set -e
  if [[ $code -ne $expected ]] || grep -q '^==[0-9]*==' "$work/err"; then
    echo "FAIL: $label: exit $code (expected $expected)"; head -80 "$work/err"; failed=1
  else
    echo "$label: exit $code, memcheck clean"
  fi
}
mkdir "$work/frames"
check "whole offline show, frames 9397..9446 written" 0 "$exe" frames "$work/frames" --from 9397
[[ $(find "$work/frames" -name '*.png' | wc -l) -eq 50 ]] || { echo "FAIL: not 50 frames written"; failed=1; }
mkdir "$work/data"; head -c 100 /dev/zero > "$work/data/ember.cmp"
check "start-up failure" 1 "$exe" --data-dir "$work/data" frames "$work/frames"
exit $failed
