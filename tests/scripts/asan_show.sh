#!/usr/bin/env bash
# The program built with AddressSanitizer + UndefinedBehaviorSanitizer (the
# "asan" preset, in BINARY_DIR/asan): the whole offline show with every frame
# written, whole shows on pictures that no scene expects, the start-up
# failures, frames and record stopped by signals, refused outputs and the
# earlier run's frames cleaned, closed standard streams, a user-dirs.dirs that
# is a FIFO, no writer thread, data files past their bound, and a short live show on SDL's dummy video
# and audio drivers (leaks checked at exit). Any report fails the run.
# usage: asan_show.sh [--build-only] MOONLARK_EXE SOURCE_DIR BINARY_DIR (lib/preset_build.sh)
set -euo pipefail
build_only=0
[[ ${1:-} == --build-only ]] && { build_only=1; shift; }
src=$(realpath "$2") bin=$(realpath "$3")
build=$bin/asan
source "$(dirname "$0")/lib/preset_build.sh"
preset_build asan "$src" "$bin" moonlark
((build_only)) && exit 0
exe=$build/moonlark
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
judge() {  # label code expected: the exit status, and no sanitizer report
  local label=$1 code=$2 expected=$3
  if [[ $code -ne $expected ]] || grep -E -q 'Sanitizer|runtime error' "$work/err"; then
    echo "FAIL: $label: exit $code (expected $expected)"; head -60 "$work/err"; failed=1
  else
    echo "$label: exit $code, no report"
  fi
}
run() {  # label expected_code command...
  local label=$1 expected=$2; shift 2
  set +e
  "$@" > "$work/out" 2> "$work/err"
  local code=$?
  set -e
  judge "$label" "$code" "$expected"
}

mkdir "$work/frames"
run "whole offline show, every frame written" 0 "$exe" frames "$work/frames"
n=$(find "$work/frames" -name '*.png' | wc -l)
[[ $n -eq 9447 && -f $work/frames/frames.csv ]] || { echo "FAIL: $n frames written"; failed=1; }
rm -rf "$work/frames"; mkdir "$work/frames"

mkdir "$work/data"
python3 - "$work/data" <<'PY'
import random, sys
d = sys.argv[1]
open(d + "/high.cmp", "wb").write(bytes([255]) * 64000)
random.seed(7)
open(d + "/noise.cmp", "wb").write(bytes(random.randrange(256) for _ in range(64000 + 4096)))
PY
for picture in high noise; do
  cp "$work/data/$picture.cmp" "$work/data/ember.cmp"
  run "whole offline show on the $picture picture" 0 "$exe" --data-dir "$work/data" frames "$work/frames" --from 9446
done
head -c 63999 "$work/data/noise.cmp" > "$work/data/ember.cmp"
run "scene data one byte short" 1 "$exe" --data-dir "$work/data" frames "$work/frames"
printf 'garbage' > "$work/data/moonlark.xm"; cp "$work/data/high.cmp" "$work/data/ember.cmp"
run "garbage module" 0 "$exe" --data-dir "$work/data" frames "$work/frames" --to 10
run "frames into a missing directory (made)" 0 "$exe" frames "$work/missing/deeper" --to 5
run "frames below a file" 1 "$exe" frames "$work/data/ember.cmp/frames"
run "frames over earlier frames, --clean" 0 "$exe" frames "$work/missing/deeper" --to 3 --clean
ln -sf "$work/data/ember.cmp" "$work/missing/deeper/000002.png"
run "frames onto a link, refused" 1 "$exe" frames "$work/missing/deeper" --to 3
run "frames --no-clobber onto earlier frames, refused" 1 "$exe" frames "$work/missing/deeper" --to 1 -n
# Stopped part way: the writer threads and the show end, nothing leaks.
# The signal goes as soon as the run has written something into
# $work/stopped (its first frame or its private temporary), so that even on a
# fast machine it arrives while the run is at work; at most after the seconds
# given.
stop_after() {  # label signal seconds expected command...
  local label=$1 sig=$2 wait_s=$3 expected=$4; shift 4
  mkdir -p "$work/stopped"
  touch "$work/stop-marker"
  sleep 0.01
  env --default-signal=INT "$@" > "$work/out" 2> "$work/err" &
  local pid=$! waited=0
  while ((waited < wait_s * 50)) && kill -0 "$pid" 2> /dev/null &&
    [[ -z $(find "$work/stopped" -mindepth 1 -newer "$work/stop-marker" -print -quit) ]]; do
    sleep 0.02
    waited=$((waited + 1))
  done
  sleep 0.2
  kill -s "$sig" "$pid" 2> /dev/null || true
  set +e
  wait "$pid"
  local code=$?
  set -e
  judge "$label" "$code" "$expected"
}
stop_after "frames stopped by SIGTERM" TERM 2 143 "$exe" frames "$work/stopped"
stop_after "record .wav stopped by SIGINT" INT 2 130 "$exe" record "$work/stopped/show.wav"
if command -v ffmpeg > /dev/null; then
  run "record a short video" 0 "$exe" record "$work/short.mp4" --to 6 --size 320x240
  stop_after "record stopped by SIGHUP" HUP 4 129 "$exe" record "$work/stopped/show.mp4" --size 320x240
  [[ -z $(find "$work/stopped" -name '.*part*') ]] || { echo "FAIL: temporaries left after the stops"; failed=1; }
fi
# Started with standard streams closed: the frame list is the same bytes.
# The sanitizers write to files here, as stderr may be closed.
"$exe" -v frames "$work/streams-open" --to 5 > /dev/null 2>&1
for closing in "2>&-" "1>&- 2>&-" "0<&- 1>&- 2>&-"; do
  set +e
  ASAN_OPTIONS=$ASAN_OPTIONS:log_path=$work/closed-report UBSAN_OPTIONS=$UBSAN_OPTIONS:log_path=$work/closed-report \
    sh -c "exec \"\$0\" -v frames \"\$1\" --to 5 $closing" "$exe" "$work/streams-closed" > /dev/null 2>&1
  code=$?
  set -e
  cat "$work"/closed-report* > "$work/err" 2> /dev/null || : > "$work/err"
  rm -f "$work"/closed-report*
  judge "frames -v with $closing" "$code" 0
  cmp -s "$work/streams-open/frames.csv" "$work/streams-closed/frames.csv" ||
    { echo "FAIL: frames -v with $closing: frames.csv differs"; failed=1; }
done
# user-dirs.dirs a FIFO, a link to /dev/zero: never waited on, never drained.
mkdir -p "$work/config"
mkfifo "$work/config/user-dirs.dirs"
run "--version with user-dirs.dirs a FIFO" 0 env XDG_CONFIG_HOME="$work/config" timeout 20 "$exe" --version
run "--help with user-dirs.dirs a FIFO" 0 env XDG_CONFIG_HOME="$work/config" timeout 20 "$exe" --help
rm "$work/config/user-dirs.dirs"; ln -s /dev/zero "$work/config/user-dirs.dirs"
run "--help with user-dirs.dirs a link to /dev/zero" 0 env XDG_CONFIG_HOME="$work/config" timeout 20 "$exe" --help
rm "$work/config/user-dirs.dirs"
# No writer thread can start (a pids limit of one: the process itself), where
# a pids cgroup can be made.
cgroup=/sys/fs/cgroup/pids/moonlark-asan-$$
if mkdir "$cgroup" 2> /dev/null; then
  # With a limit of one, the leak checker cannot start its own thread at
  # exit either: that run is checked for memory errors only.
  for limit in 1 2; do
    echo "$limit" > "$cgroup/pids.max"
    leaks=$((limit > 1))
    run "frames with $((limit - 1)) writer thread(s) allowed" 0 env ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=$leaks" \
      sh -c 'echo $$ > "$0/cgroup.procs"; exec "$1" frames "$2" --to 40' "$cgroup" "$exe" "$work/no-threads"
    grep -q "writer threads could start" "$work/err" || { echo "FAIL: no note of the writer threads"; failed=1; }
  done
  rmdir "$cgroup" 2> /dev/null || true
else
  echo "no pids cgroup can be made here: the run without writer threads is skipped"
fi
# Data files past the bound, refused from their size; one at the bound loads.
mkdir -p "$work/large"
truncate -s 1G "$work/large/ember.cmp"
run "ember.cmp of 1 GB, refused" 1 "$exe" --data-dir "$work/large" frames "$work/frames" --to 0
truncate -s 16M "$work/large/ember.cmp"
run "ember.cmp of 16 MB" 0 "$exe" --data-dir "$work/large" frames "$work/frames" --to 0
truncate -s 1G "$work/large/moonlark.xm"
run "moonlark.xm of 1 GB, refused: silent" 0 "$exe" --data-dir "$work/large" frames "$work/frames" --to 0
run "live end card on dummy drivers" 0 env XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$exe" --start end_card
exit $failed
