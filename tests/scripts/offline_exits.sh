#!/usr/bin/env bash
# Every way an offline run (frames, record) is stopped part way: SIGINT,
# SIGTERM, SIGHUP (a closed terminal) and SIGQUIT end it within a second or
# two with 128 + the signal, a message, and no temporary file left (a signal
# ignored from the start, as under nohup, stays ignored); the
# worker processes and every ffmpeg they started end with the run, even when
# ffmpeg hangs or the main process is killed outright.
# usage: offline_exits.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
started=()  # every process this script starts, ended by pid at exit
cleanup() {
  for pid in "${started[@]}"; do kill -9 "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

now_ms() { date +%s%3N; }

# Processes (other than this script's own) whose command line names `dir`:
# the workers' ffmpeg write there.
processes_in() {  # dir
  pgrep -f -- "$1" 2> /dev/null | grep -v -x "$$" || true
}

# No temporary of ours in `dir`: hidden .NAME.part-XXXXXX files, NAME.part
# ones, segments.
check_clean_dir() {  # label dir
  local left
  left=$(find "$2" -mindepth 1 -name '*.part*' -printf '%f\n' | head -5)
  [[ -z $left ]] || fail "$1: temporaries left: $left"
}

# Waits until `pid` has exited (at most `ms`); sets code and took.
wait_exit() {  # pid t0 ms
  local pid=$1 t0=$2 limit=$3
  while kill -0 "$pid" 2> /dev/null && (($(now_ms) - t0 < limit)); do sleep 0.02; done
  if kill -0 "$pid" 2> /dev/null; then
    code=timeout
    kill -9 "$pid" 2> /dev/null || true
  fi
  set +e
  wait "$pid"
  local status=$?
  set -e
  [[ ${code:-} == timeout ]] || code=$status
  took=$(($(now_ms) - t0))
}

# frames: the run is held to one core, so it is still drawing when the signal
# comes; it names the last frame written whole and leaves no frames.csv.
frames_stop() {  # SIGNAL expected_code
  local sig=$1 expected=$2 dir="$work/frames-$1"
  mkdir -p "$dir"
  code=
  # A shell starts background jobs with SIGINT and SIGQUIT ignored; a
  # terminal's user has them.
  env --default-signal=INT,QUIT taskset -c 0 "$exe" frames "$dir" > "$work/out" 2> "$work/err" &
  local pid=$!
  started+=("$pid")
  sleep 1.5
  local t0
  t0=$(now_ms)
  kill -s "$sig" "$pid" || true
  wait_exit "$pid" "$t0" 5000
  [[ $code == "$expected" ]] || { fail "frames $sig: exit $code, expected $expected"; cat "$work/err"; }
  ((took <= 1000)) || fail "frames $sig: took ${took} ms to end"
  grep -q "moonlark: frames: stopped by .*; frames written through [0-9]\{6\}\.png; frames.csv not written" "$work/err" ||
    { fail "frames $sig: no message naming the last frame"; cat "$work/err"; }
  [[ ! -e $dir/frames.csv ]] || fail "frames $sig: frames.csv written"
  check_clean_dir "frames $sig" "$dir"
  # The frame it names, and every one before it, is there and whole.
  local last
  last=$(sed -n 's/.*written through \([0-9]*\)\.png.*/\1/p' "$work/err")
  if [[ -n $last ]]; then
    local n=$((10#$last + 1)) have
    have=$(find "$dir" -name '[0-9][0-9][0-9][0-9][0-9][0-9].png' | wc -l)
    ((have >= n)) || fail "frames $sig: $have frames on disk, $n named"
    pngcheck_one=$(printf '%s/%06d.png' "$dir" "$((10#$last))")
    [[ $(head -c 8 "$pngcheck_one" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
      fail "frames $sig: $pngcheck_one is not a PNG"
  fi
  echo "frames $sig: exit $code after ${took} ms: $(cat "$work/err")"
}
frames_stop INT 130
frames_stop TERM 143
frames_stop HUP 129
frames_stop QUIT 131

if ! command -v ffmpeg > /dev/null; then
  echo "ffmpeg is not installed: the record cases are skipped"
  ((failures == 0)) || exit 1
  exit 0
fi

# record: stopped while its workers and their ffmpeg run.
record_stop() {  # label SIGNAL expected_code [PATH]
  local label=$1 sig=$2 expected=$3 path=${4:-$PATH} dir="$work/rec-$1"
  mkdir -p "$dir"
  code=
  PATH=$path env --default-signal=INT,QUIT "$exe" record "$dir/show.mp4" --size 640x480 > "$work/out" 2> "$work/err" &
  local pid=$!
  started+=("$pid")
  sleep 3
  kill -0 "$pid" 2> /dev/null || { fail "$label: ended before the signal"; cat "$work/err"; return; }
  [[ -n $(processes_in "$dir") ]] || fail "$label: no worker's ffmpeg was running"
  local t0
  t0=$(now_ms)
  kill -s "$sig" "$pid" || true
  wait_exit "$pid" "$t0" 10000
  [[ $code == "$expected" ]] || { fail "$label: exit $code, expected $expected"; cat "$work/err"; }
  ((took <= 1500)) || fail "$label: took ${took} ms to end"
  grep -q "moonlark: record: stopped by .*; $dir/show.mp4 not written" "$work/err" ||
    { fail "$label: no message"; cat "$work/err"; }
  sleep 0.5
  local left
  left=$(processes_in "$dir")
  if [[ -n $left ]]; then
    fail "$label: processes left running: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" | cut -c1-120)"
    for p in $left; do kill -9 "$p" 2> /dev/null || true; done
  fi
  [[ -z $(ls -A "$dir") ]] || fail "$label: files left: $(ls -A "$dir" | head -5 | tr '\n' ' ')"
  echo "$label: exit $code after ${took} ms"
}
record_stop "record SIGINT" INT 130
record_stop "record SIGTERM" TERM 143
record_stop "record SIGHUP" HUP 129
record_stop "record SIGQUIT" QUIT 131

# An ffmpeg that never reads and never ends: a stop signal still ends the run
# promptly, and the ffmpeg it started is killed by its pid. The fake's
# argument is unique, so what is left of it can be found.
fake="$work/fake-bin"
mkdir -p "$fake"
tag="$$$RANDOM"
printf '#!/bin/sh\nexec sleep 10%s\n' "$tag" > "$fake/ffmpeg"
chmod +x "$fake/ffmpeg"
record_stop "record SIGINT, ffmpeg hangs" INT 130 "$fake:$PATH" || true
record_stop "record SIGTERM, ffmpeg hangs" TERM 143 "$fake:$PATH" || true
left=$(pgrep -f "sleep 10$tag" || true)
if [[ -n $left ]]; then
  fail "a hanging ffmpeg was left running"
  for p in $left; do kill -9 "$p" 2> /dev/null || true; done
fi

# Under nohup a closed terminal does not stop the run.
dir="$work/frames-nohup"
nohup taskset -c 0 "$exe" frames "$dir" --to 3000 > "$work/out" 2> "$work/err" &
pid=$!
started+=("$pid")
sleep 0.5
kill -s HUP "$pid" 2> /dev/null || true
set +e
wait "$pid"
code=$?
set -e
[[ $code -eq 0 && -e $dir/frames.csv ]] || { fail "frames under nohup: exit $code after SIGHUP"; cat "$work/err"; }
echo "frames under nohup, SIGHUP: exit $code"

# The main process killed outright (SIGKILL cannot be caught): its workers
# and their ffmpeg end all the same.
dir="$work/rec-kill"
mkdir -p "$dir"
"$exe" record "$dir/show.mp4" --size 640x480 > /dev/null 2> "$work/err" &
pid=$!
started+=("$pid")
sleep 3
kill -9 "$pid"
wait "$pid" 2> /dev/null || true
# Each worker is told by the kernel (its parent-death signal), stops its
# ffmpeg and removes its segment; on a loaded machine with a worker per core
# that takes a few seconds.
for _ in $(seq 150); do
  [[ -z $(processes_in "$dir") ]] && break
  sleep 0.1
done
left=$(processes_in "$dir")
if [[ -n $left ]]; then
  fail "record SIGKILL: the workers or their ffmpeg outlived the main process by 15 s"
  ps -o pid,ppid,stat,etime,args -p "$(echo $left | tr ' ' ',')" || true
  for p in $left; do kill -9 "$p" 2> /dev/null || true; done
else
  echo "record SIGKILL: no worker outlived it"
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "offline exits: ok"
