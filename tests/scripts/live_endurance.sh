#!/usr/bin/env bash
# The live show looping under a virtual display with SDL's dummy audio driver
# (the music is still rendered by the audio callback): memory must stay flat.
# The peak RSS after the second pass is the baseline; the peak at the end may
# exceed it by 1% at most. Every pass after the first starts at the
# beginning of the show, so the scripted keys press Page Down through the
# scenes to the end card every 7 s (a Page Down on the end card does nothing):
# each pass seeks through every scene's start and plays the 5.3 s end card.
# The short soak by default: 60 s, four passes, two of them after the
# baseline. The long one, 10 minutes, is `bash scripts/test.sh --long` or
# scripts/endurance.sh. Prints which soak ran, and the RSS figures.
# usage: live_endurance.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
#   MOONLARK_ENDURANCE_SECONDS (60)
set -euo pipefail
if [[ ${1:-} != --inside ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export SDL_AUDIODRIVER=dummy
  # No saved setup of this machine's user changes the sound output.
  export XDG_CONFIG_HOME=$work/config
  source "$(dirname "$0")/lib/xvfb.sh"
  in_xvfb bash "$0" --inside "$(realpath "$1")" "$work"
  exit
fi
exe=$2 work=$3
seconds=${MOONLARK_ENDURANCE_SECONDS:-60}
if [[ -z ${MOONLARK_ENDURANCE_SECONDS:-} ]]; then
  echo "soak: the short one, $seconds s (the long one: bash scripts/test.sh --long)"
else
  echo "soak: $seconds s, as MOONLARK_ENDURANCE_SECONDS asks"
fi
# A pass: at most two rounds of the keys below, 7 s each.
pass=14
((seconds >= 3 * pass)) || { echo "$seconds s is less than three passes of $pass s"; exit 2; }
keys=
for ((round = 0; round < seconds / 6 + 1; ++round)); do
  keys+="6000"
  for ((scene = 0; scene < 9; ++scene)); do keys+=" PageDown"; done
  keys+=" "
done

kb() { awk -v f="$1:" '$1 == f {print $2}' "/proc/$pid/status"; }
MOONLARK_TEST_KEYS=$keys "$exe" --loop --stats --start end_card > "$work/out" 2> "$work/err" &
pid=$!
t0=$SECONDS
baseline=
: > "$work/samples"
while ((SECONDS - t0 < seconds)); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "the show ended by itself"; cat "$work/err"; exit 1; }
  rss=$(kb VmRSS) hwm=$(kb VmHWM)
  echo "$((SECONDS - t0)) $rss $hwm" >> "$work/samples"
  if [[ -z $baseline ]] && ((SECONDS - t0 >= 2 * pass + 2)); then baseline=$hwm; baseline_rss=$rss; fi
done
final_hwm=$(kb VmHWM) final_rss=$(kb VmRSS)
wid=$(xdotool search --name '^Moonlark$' 2>/dev/null | head -1 || true)
if [[ -n $wid ]]; then xdotool key --window "$wid" Escape; else kill -TERM "$pid"; fi
set +e
wait "$pid"
code=$?
set -e
passes=$(( seconds / pass ))
echo "about $passes passes in ${seconds}s"
echo "peak RSS after 2 passes: $baseline kB (RSS $baseline_rss kB); at the end: $final_hwm kB (RSS $final_rss kB)"
grep -E '^(frames drawn|average CPU)' "$work/err" || true
[[ $code -eq 0 ]] || { echo "Escape gave exit $code"; cat "$work/err"; exit 1; }
limit=$(( baseline + baseline / 100 ))
((final_hwm <= limit)) || { echo "FAIL: peak RSS grew from $baseline kB to $final_hwm kB (more than 1%)"; cat "$work/samples"; exit 1; }
((final_rss <= limit)) || { echo "FAIL: RSS grew from $baseline_rss kB to $final_rss kB"; cat "$work/samples"; exit 1; }
echo "live endurance: ok"
