#!/usr/bin/env bash
# The live window under a virtual display: a scene started with --start plays
# to the end by itself (exit 0), -v saying what it uses; F12 writes both
# screenshots into --screenshot-dir, made if missing; Escape ends the show at
# once with exit 0; --vsync off presents each frame as it is drawn, and -v
# and --stats say so.
# usage: live_window.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
if [[ ${1:-} != --inside ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export SDL_AUDIODRIVER=dummy
  source "$(dirname "$0")/lib/xvfb.sh"
  in_xvfb bash "$0" --inside "$(realpath "$1")" "$work"
  exit
fi
exe=$2 work=$3
# 1. The end card plays to its end (5.3 s) and the program exits 0; -v names
# the renderer, the audio device with its buffer and the data files used.
"$exe" --start end_card -v > "$work/out1" 2> "$work/err1"
for says in "renderer: .*, each present waits for the display's refresh" 'sound: audio device .* buffer of [0-9]* frames' 'ember.cmp: ' 'music: '; do
  grep -q "^moonlark: $says" "$work/err1" || { echo "-v does not say '$says':"; cat "$work/err1"; exit 1; }
done
# 2. F12 then Escape, sent to the window through the X server.
cd "$work"
"$exe" --start lens_scene --screenshot-dir "$work/shots/new" > "$work/out2" 2> "$work/err2" &
pid=$!
for _ in $(seq 300); do  # a loaded two-core machine can take a while
  wid=$(timeout 3 xdotool search --pid "$pid" 2>/dev/null | head -1 || true)
  [[ -n $wid ]] || wid=$(timeout 3 xdotool search --name '^Moonlark$' 2>/dev/null | head -1 || true)
  [[ -n $wid ]] && break
  sleep 0.1
done
[[ -n ${wid:-} ]] || { echo "no window appeared"; kill "$pid"; exit 1; }
sleep 1
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" F12
sleep 1
# A quick tap: the program must see it even when released within a frame.
xdotool key --window "$wid" Escape
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Escape did not end the show within 5 s"
  kill "$pid"
  exit 1
fi
set +e
wait "$pid"
code=$?
set -e
[[ $code -eq 0 ]] || { echo "Escape gave exit $code"; cat "$work/err2"; exit 1; }
grep -q '^screenshot: ' "$work/out2" || { echo "no screenshot line:"; cat "$work/out2" "$work/err2"; exit 1; }
read -r _ indexed scaled < "$work/out2"
[[ $indexed == "$work/shots/new/moonlark-"* ]] || { echo "screenshot not in --screenshot-dir: $indexed"; exit 1; }
[[ $(ffprobe -v error -show_entries stream=width,height,pix_fmt -of csv=p=0 "$indexed") == "320,200,pal8" ]] \
  || { echo "bad indexed screenshot"; exit 1; }
[[ $(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$scaled") == "1280,960" ]] \
  || { echo "bad 4:3 screenshot"; exit 1; }
# 3. --vsync off: the renderer is made without it, and the figures count
# each presentation as a refresh.
MOONLARK_TEST_KEYS="1500 Escape" "$exe" --vsync off --start lens_scene -v --stats > "$work/out3" 2> "$work/err3" ||
  { echo "--vsync off: exit $?"; cat "$work/err3"; exit 1; }
for says in '^moonlark: renderer: .*, each frame presented as it is drawn (no vsync)' \
  '^presented without vsync: each presentation counted as a refresh' '^refreshes while playing: [1-9]'; do
  grep -q "$says" "$work/err3" || { echo "--vsync off: no line '$says':"; cat "$work/err3"; exit 1; }
done
echo "live window: ok"
