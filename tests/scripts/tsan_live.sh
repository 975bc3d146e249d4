#!/usr/bin/env bash
# The live backend built with ThreadSanitizer (clang; the "tsan" preset, in
# BINARY_DIR/tsan), on SDL's dummy video and audio drivers: the frame mailbox
# and keyboard tests, the viewer driven through its events (the wheel, quick
# taps, a screenshot, a drag of the timeline held at its end; touches: taps,
# a held finger, a finger dragging the timeline), a scene played
# to its end, SIGTERM and SIGINT in the middle of a show and of --loop, a
# start-up failure, the frames written by the writer threads (whole, and
# stopped by a signal), a short recording with
# its ffmpeg reader threads, and a recording stopped; then every way of
# ending the show in a real X window (live_exits.sh on this build). Any data
# race, or a thread left unjoined at exit, is a report and fails the run.
# usage: tsan_live.sh [--build-only] MOONLARK_EXE SOURCE_DIR BINARY_DIR (lib/preset_build.sh)
set -euo pipefail
build_only=0
[[ ${1:-} == --build-only ]] && { build_only=1; shift; }
src=$(realpath "$2") bin=$(realpath "$3")
build=$bin/tsan
source "$(dirname "$0")/lib/preset_build.sh"
preset_build tsan "$src" "$bin" moonlark mailbox_test live_input_test live_viewer_test live_touch_test
((build_only)) && exit 0
exe=$build/moonlark
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 report_thread_leaks=1 second_deadlock_stack=1 suppressions=$src/tests/sanitizers/tsan.supp"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config  # no saved setup changes the sound output
failed=0
verdict() {  # label code expected
  if [[ $2 -ne $3 ]] || grep -q 'ThreadSanitizer' "$work/err"; then
    echo "FAIL: $1: exit $2 (expected $3)"; head -80 "$work/err"; failed=1
  else
    echo "$1: exit $2, no report"
  fi
}
run() {  # label expected command...
  local label=$1 expected=$2; shift 2
  set +e
  "$@" > "$work/out" 2> "$work/err"
  local code=$?
  set -e
  verdict "$label" "$code" "$expected"
}
signal_after() {  # label signal seconds expected args...
  local label=$1 sig=$2 wait_s=$3 expected=$4; shift 4
  "$exe" "$@" > "$work/out" 2> "$work/err" &
  local pid=$!
  sleep "$wait_s"
  kill -s "$sig" "$pid"
  set +e
  wait "$pid"
  local code=$?
  set -e
  verdict "$label" "$code" "$expected"
}

run "frame mailbox under two threads" 0 "$build/mailbox_test"
run "live keyboard" 0 "$build/live_input_test"
run "live viewer: wheel, keys, screenshot, a drag held at the end" 0 "$build/live_viewer_test"
run "live touch: taps, a held finger, a finger's drag" 0 "$build/live_touch_test"
run "end card played to its end" 0 "$exe" --start end_card
signal_after "SIGTERM in the swirl" TERM 4 143 --start swirl_scene
signal_after "SIGINT in the second pass of --loop, played from the beginning" INT 13 130 --loop --start end_card
signal_after "SIGTERM without sound" TERM 3 143 --no-sound --start lens_scene
mkdir "$work/data"; head -c 1000 /dev/zero > "$work/data/ember.cmp"
run "start-up failure (short scene data)" 1 "$exe" --data-dir "$work/data"
run "frames on the writer threads" 0 "$exe" frames "$work/frames" --to 1500
signal_after "frames stopped by SIGTERM" TERM 2 143 frames "$work/frames-stopped"
if command -v ffmpeg > /dev/null; then
  run "a short recording" 0 "$exe" record "$work/short.mp4" --to 6 --size 320x240
  signal_after "a recording stopped by SIGHUP" HUP 4 129 record "$work/stopped.mp4" --size 320x240
fi
# In the X window SDL's own software renderer draws, so no GL driver's
# threads (which ThreadSanitizer cannot follow) take part.
unset SDL_VIDEODRIVER
export SDL_RENDER_DRIVER=software
set +e
bash "$src/tests/scripts/live_exits.sh" "$exe" "$src" "$bin" > "$work/err" 2>&1
code=$?
set -e
cat "$work/err"
verdict "every way of ending the show, in an X window" "$code" 0
exit $failed
