#!/usr/bin/env bash
# The sound setup screen in a live window under Xvfb: keys are scripted with
# MOONLARK_TEST_KEYS (sent as SDL key events), the screen is read back from
# Xvfb's framebuffer file. Checks that the setup screen is shown, that Down
# and Enter choose "No sound", that the choice is saved, that the show then
# starts in the same window and that Escape ends it with exit status 0.
# usage: setup_screen.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe=$1

if ! command -v Xvfb >/dev/null; then
  if [[ ${CI:-} == true ]]; then echo "Xvfb missing" >&2; exit 1; fi
  echo "Xvfb not installed; skipped"; exit 0
fi
# Each run gets its own server on a free display.
source "$(dirname "$0")/lib/xvfb.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fb" "$work/config"
export XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $*" >&2; exit 1; }

# Reads the pixel at (x, y) of an Xvfb framebuffer file (XWD, 32 bits per
# pixel, blue-green-red-pad) as RRGGBB.
be32() { od -A n -t u1 -j "$2" -N 4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}'; }
xwd_pixel() {
  local file=$1 x=$2 y=$3
  local header ncolors bpl offset
  header=$(be32 "$file" 0)
  bpl=$(be32 "$file" 48)
  ncolors=$(be32 "$file" 76)
  offset=$((header + ncolors * 12 + y * bpl + x * 4))
  od -A n -t u1 -j "$offset" -N 3 "$file" | awk '{printf "%02X%02X%02X\n", $3, $2, $1}'
}

# A 1024x768 screen and a 640x480 window (--scale 2), centred at (192, 144)
# without a window manager. Setup screen cell (c, r) covers window pixels
# (c*8 .. c*8+7, r*19.2 ..).
export XVFB_ARGS="-screen 0 1024x768x24 -fbdir $work/fb"
at() { echo $((192 + $1)) $((144 + $2)); }

# 1. Down, Down, Enter: from the default output past the dummy device to "No
#    sound"; the show runs for a while, then Escape. The screen is polled, so
#    a slow start on a loaded machine does not matter.
centre_pixel() { read -r x y <<<"$(at 40 240)"; xwd_pixel "$1" "$x" "$y"; }
start=$(date +%s)
MOONLARK_TEST_KEYS="3000 Down Down Return 3000 Escape" \
  in_xvfb "$exe" --setup --save-setup --scale 2 >"$work/out.txt" 2>&1 &
pid=$!
saw_setup=false saw_show=false
for _ in $(seq 150); do
  kill -0 $pid 2>/dev/null || break
  if cp "$work/fb/Xvfb_screen0" "$work/now.xwd" 2>/dev/null && [[ -s $work/now.xwd ]]; then
    pixel=$(centre_pixel "$work/now.xwd")
    if ! $saw_setup && [[ $pixel == 0000AA ]]; then
      saw_setup=true
      cp "$work/now.xwd" "$work/setup.xwd"
    elif $saw_setup && [[ $pixel != 0000AA ]]; then
      saw_show=true
    fi
  fi
  sleep 0.2
done
status=0
wait $pid || status=$?
elapsed=$(( $(date +%s) - start ))
cat "$work/out.txt"
[[ $status -eq 0 ]] || fail "exit status $status after Escape in the show"
$saw_setup || fail "the blue setup screen was never shown"
$saw_show || fail "the show did not replace the setup screen in the window"
((elapsed >= 6)) || fail "ended after ${elapsed}s: the show did not run after the setup"
# The setup screen's grey title bar across the top.
read -r x y <<<"$(at 4 4)"
[[ $(xwd_pixel "$work/setup.xwd" "$x" "$y") == AAAAAA ]] || fail "no grey title bar"

conf=$XDG_CONFIG_HOME/moonlark/setup.conf
grep -qx "sound = off" "$conf" || fail "the choice was not saved: $(cat "$conf")"
[[ $(stat -c %a "$XDG_CONFIG_HOME/moonlark") == 700 ]] || fail "config directory not private"

# 2. Escape on the setup screen ends at once with status 0, the show never
#    starts and nothing is saved.
rm -f "$conf"
start=$(date +%s)
status=0
MOONLARK_TEST_KEYS="1500 Escape" in_xvfb "$exe" --setup --save-setup --scale 2 \
  >"$work/out2.txt" 2>&1 || status=$?
elapsed=$(( $(date +%s) - start ))
[[ $status -eq 0 ]] || fail "Escape on the setup screen gave status $status"
((elapsed < 15)) || fail "Escape on the setup screen took ${elapsed}s"
[[ ! -e $conf ]] || fail "Escape saved a choice"

# 3. A broken config: a warning, the defaults, and the show still starts.
printf 'sound = maybe\n' >"$conf"
status=0
MOONLARK_TEST_KEYS="1000 Escape" in_xvfb "$exe" --scale 2 >"$work/out3.txt" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "a broken config made the start fail ($status)"
grep -q "warning" "$work/out3.txt" || fail "no warning for the broken config: $(cat "$work/out3.txt")"
echo "setup screen: all checks passed"
