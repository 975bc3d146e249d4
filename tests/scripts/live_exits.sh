#!/usr/bin/env bash
# Every way the live show ends, under a virtual display with SDL's dummy audio
# driver: SIGINT, SIGTERM and SIGHUP end it through the same shutdown as Escape (the
# program's own exit path prints its --stats; the status is 128 + signal),
# Escape and the window's close button give 0; an audio output that cannot be
# opened leaves a silent show that plays to its end; no display at all gives a
# message that points to the offline commands and exit 1, also when SDL would
# fall back to a driver that shows nothing; F12 with standard output a closed
# pipe saves the screenshot and says its name could not be printed.
# usage: live_exits.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
if [[ ${1:-} != --inside ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export SDL_AUDIODRIVER=dummy
  # No saved setup of this machine's user changes the sound output.
  export XDG_CONFIG_HOME=$work/config
  source "$(dirname "$0")/lib/xvfb.sh"
  in_xvfb bash "$0" --inside "$(realpath "$1")" "$(realpath "$2")" "$work"
  exit
fi
exe=$2 src=$3 work=$4
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Output that no run may print: sanitizer reports, SDL or X errors.
check_clean() {  # label file
  if grep -E -q 'ThreadSanitizer|AddressSanitizer|runtime error|X Error|Segmentation' "$2"; then
    fail "$1: unexpected report:"; cat "$2"
  fi
}

wait_window() {  # pid -> sets wid; a loaded two-core machine can take a while
  wid=
  for _ in $(seq 400); do
    # By the process first (_NET_WM_PID), then by title.
    # Each look is bounded: on a loaded machine one query has been seen to
    # stall for as long as the whole show.
    wid=$(timeout 3 xdotool search --pid "$1" 2>/dev/null | head -1 || true)
    [[ -n $wid ]] || wid=$(timeout 3 xdotool search --name '^Moonlark$' 2>/dev/null | head -1 || true)
    [[ -n $wid ]] && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts the show at a long scene, lets it draw for a second, ends it with
# `how`, and checks the exit status, that it ended promptly and through the
# program's own exit path.
end_show() {  # label how expected_code
  local label=$1 how=$2 expected=$3 pid attempt
  # On a heavily loaded machine the X tools have been seen to miss a window
  # that is there; such a run is started once more before it counts as failed.
  for attempt in 1 2; do
    "$exe" --stats --start ripple_scene > "$work/out" 2> "$work/err" &
    pid=$!
    # A signal needs no window: the show only has to be running.
    if [[ $how == INT || $how == TERM || $how == HUP ]]; then
      sleep 2
      kill -0 "$pid" 2>/dev/null && break
    else
      wait_window "$pid" && break
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    if ((attempt == 2)); then fail "$label: no window appeared"; cat "$work/err"; return; fi
    echo "$label: the window was not found; trying once more"
  done
  sleep 1.5
  # The window found first can be one SDL replaces while it starts (a
  # renderer that needs another kind of window recreates it): looked up again.
  if [[ $how == Escape || $how == close ]]; then
    wait_window "$pid" || { fail "$label: the window went away"; cat "$work/err"; }
  fi
  local t0=$SECONDS
  case $how in
    INT|TERM|HUP) kill -s "$how" "$pid" ;;
    Escape) xdotool windowfocus --sync "$wid" 2>/dev/null || true; xdotool key --window "$wid" Escape ;;
    close) python3 "$src/tests/scripts/lib/close_window.py" "$wid" ;;
  esac
  set +e
  wait "$pid"
  local code=$?
  set -e
  local took=$((SECONDS - t0))
  [[ $code -eq $expected ]] || { fail "$label: exit $code, expected $expected"; cat "$work/err"; }
  ((took <= 5)) || fail "$label: took ${took}s to end"
  grep -q '^frames drawn: ' "$work/err" || { fail "$label: the program's own exit path did not run"; cat "$work/err"; }
  if timeout 3 xdotool search --name '^Moonlark$' >/dev/null 2>&1; then fail "$label: a window is left"; fi
  check_clean "$label" "$work/err"
  echo "$label: exit $code after ${took}s"
}

end_show "SIGINT" INT 130
end_show "SIGTERM" TERM 143
end_show "SIGHUP" HUP 129
end_show "Escape" Escape 0
end_show "close button" close 0

# Audio outputs that cannot be opened: a warning, then the whole (short) show.
audio_case() {  # label expected_message env... -- args...
  local label=$1 says=$2; shift 2
  local envs=()
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  set +e
  env "${envs[@]}" timeout 60 "$exe" "$@" > "$work/out" 2> "$work/err"
  local code=$?
  set -e
  [[ $code -eq 0 ]] || { fail "$label: exit $code"; cat "$work/err"; }
  grep -qF "$says" "$work/err" || { fail "$label: no message '$says'"; cat "$work/err"; }
  check_clean "$label" "$work/err"
  echo "$label: exit $code: $(head -1 "$work/err")"
}
audio_case "audio device that does not exist" \
  'cannot open audio device "nonexistent" (' SDL_AUDIODRIVER=dummy -- --start end_card --audio-device nonexistent
audio_case "audio driver that does not exist" \
  'no sound (' SDL_AUDIODRIVER=nonexistent -- --start end_card

# No display: DISPLAY unset, X11 asked for.
set +e
env -u DISPLAY SDL_VIDEODRIVER=x11 timeout 60 "$exe" > "$work/out" 2> "$work/err"
code=$?
set -e
[[ $code -eq 1 ]] || fail "no display: exit $code, expected 1"
grep -q 'no display available' "$work/err" || { fail "no display: no clear message"; cat "$work/err"; }
grep -q "moonlark frames DIR" "$work/err" || { fail "no display: the offline command is not suggested"; cat "$work/err"; }
check_clean "no display" "$work/err"
echo "no display: exit $code: $(tr '\n' ' ' < "$work/err")"

# No display of any kind, and no driver asked for: SDL would fall back to its
# invisible offscreen driver and play to nobody for 2 min 15 s.
for args in "" "--setup"; do
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$exe" $args > "$work/out" 2> "$work/err"
  code=$?
  set -e
  [[ $code -eq 1 ]] || fail "no display at all${args:+ ($args)}: exit $code, expected 1"
  grep -q 'no display available' "$work/err" || { fail "no display at all: no clear message"; cat "$work/err"; }
  grep -q "moonlark record FILE" "$work/err" || { fail "no display at all: record is not suggested"; cat "$work/err"; }
  echo "no display at all${args:+ ($args)}: exit $code"
done

# F12 while standard output is a pipe nobody reads any more: the screenshot
# is saved, its name cannot be printed, and the show plays on.
mkdir -p "$work/shots"
mkfifo "$work/stdout"
( exec 3< "$work/stdout" ) &  # opens the pipe's reading end and closes it at once
(cd "$work/shots" && exec "$exe" --start ripple_scene --screenshot-dir "$work/shots" > "$work/stdout" 2> "$work/err") &
pid=$!
if wait_window "$pid"; then
  sleep 1
  # The window found first can be one SDL replaces while it starts: looked
  # up again, and F12 pressed again until a screenshot is there.
  for _ in 1 2 3 4 5; do
    wait_window "$pid" || break
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
    xdotool key --window "$wid" F12 2> /dev/null || true
    sleep 1
    ls "$work/shots"/moonlark-*-4x3.png > /dev/null 2>&1 && break
  done
  sleep 0.5
  if kill -0 "$pid" 2> /dev/null; then
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
    xdotool key --window "$wid" Escape 2> /dev/null || true
    set +e
    wait "$pid"
    code=$?
    set -e
    [[ $code -eq 0 ]] || fail "F12 into a closed pipe: exit $code"
  else
    set +e
    wait "$pid"
    code=$?
    set -e
    fail "F12 into a closed pipe: the show ended (exit $code)"
  fi
  grep -q "but its name could not be printed (Broken pipe)" "$work/err" ||
    { fail "F12 into a closed pipe: the failed print is not reported"; cat "$work/err"; }
  ls "$work/shots"/moonlark-*-4x3.png > /dev/null 2>&1 || fail "F12 into a closed pipe: no screenshot saved"
  check_clean "F12 into a closed pipe" "$work/err"
  echo "F12 into a closed pipe: exit $code: $(head -1 "$work/err")"
else
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  fail "F12 into a closed pipe: no window appeared"
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "live exits: ok"
