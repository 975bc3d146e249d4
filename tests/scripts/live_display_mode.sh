#!/usr/bin/env bash
# The display mode fullscreen takes, on a real X server with modes of our
# own: Xorg's dummy driver with a 640x480 screen that lists modes at 60, 70
# and 140 Hz, the desktop at 60 Hz. --fullscreen (and F11) switches to the
# 70 Hz mode and gives the desktop its 60 Hz back on leaving, also in the
# middle of a show; with only 60 and 140 Hz listed it takes 140 Hz;
# --display-rate desktop keeps 60 Hz. --stats names the display's refresh
# and how many refreshes each tick was on screen for: one at 70 Hz, two at
# 140 Hz (the dummy driver has no vertical blank to wait for: the count is
# of the presentations against the mode's period, so a late one on a loaded
# machine is allowed for 2 % of the ticks). xrandr says what the server
# lists and which mode is active. Skips (77) where Xorg, its dummy driver or
# xrandr is missing, or the server cannot start (a bare chroot).
# usage: live_display_mode.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe=$(realpath "$1")
for tool in Xorg xrandr; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (xserver-xorg-core, x11-xserver-utils)"; exit 77; }
done
dummy=$(find /usr/lib/xorg/modules/drivers -name 'dummy_drv.so' 2> /dev/null | head -1)
[[ -n $dummy ]] || { echo "SKIP: Xorg's dummy driver is not installed (xserver-xorg-video-dummy)"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"  # a server started by another user reads its configuration here
xpid=
stop_server() {
  if [[ -n $xpid ]]; then
    kill "$xpid" 2> /dev/null || true
    wait "$xpid" 2> /dev/null || true
  fi
  xpid=
}
trap 'stop_server; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A configuration with the modelines named (640x480 at each rate: 800x525
# totals, so the dot clock gives the rate exactly); the first is the desktop's.
write_config() {  # file rate...
  local file=$1 rate modes=
  shift
  {
    echo 'Section "ServerFlags"'
    # No input devices of the machine's: this server takes no keyboard or VT.
    echo '  Option "AutoAddDevices" "false"'
    echo '  Option "AutoEnableDevices" "false"'
    echo '  Option "DontVTSwitch" "true"'
    echo 'EndSection'
    echo 'Section "Monitor"'
    echo '  Identifier "Monitor0"'
    echo '  HorizSync 20-120'
    echo '  VertRefresh 50-150'
    for rate in "$@"; do
      printf '  Modeline "640x480_%s" %s 640 656 752 800 480 490 492 525 -hsync -vsync\n' \
        "$rate" "$(awk -v r="$rate" 'BEGIN { printf "%.2f", 800 * 525 * r / 1e6 }')"
      modes+=" \"640x480_$rate\""
    done
    echo 'EndSection'
    echo 'Section "Device"'
    echo '  Identifier "Card0"'
    echo '  Driver "dummy"'
    echo '  VideoRam 16384'
    echo 'EndSection'
    echo 'Section "Screen"'
    echo '  Identifier "Screen0"'
    echo '  Device "Card0"'
    echo '  Monitor "Monitor0"'
    echo '  DefaultDepth 24'
    echo '  SubSection "Display"'
    echo '    Depth 24'
    echo "    Modes$modes"
    echo '  EndSubSection'
    echo 'EndSection'
  } > "$file"
}

# Starts Xorg on a free display (it picks one itself) and sets DISPLAY; skips
# the test where the server cannot start here.
start_server() {  # config
  local fdfile=$work/displayfd n
  : > "$fdfile"
  Xorg -displayfd 3 -config "$1" -noreset -nolisten tcp -novtswitch -sharevts \
    -logfile "$work/Xorg.log" 3> "$fdfile" > "$work/Xorg.out" 2>&1 &
  xpid=$!
  for _ in $(seq 200); do
    [[ -s $fdfile ]] && break
    kill -0 "$xpid" 2> /dev/null || break
    sleep 0.05
  done
  n=$(head -1 "$fdfile")
  if [[ -z $n ]]; then
    echo "SKIP: Xorg with the dummy driver did not start here:"
    grep -h '(EE)' "$work/Xorg.out" "$work/Xorg.log" 2> /dev/null | grep -v '^(EE) *$' | head -5
    stop_server
    exit 77
  fi
  export DISPLAY=:$n
}

active_rate() { xrandr 2> /dev/null | awk '/\*/ { for (i = 2; i <= NF; ++i) if ($i ~ /\*/) { sub(/[*+]+/, "", $i); print $1, $i } }'; }

# Waits until the active mode is `mode` (e.g. "640x480_70 70.00"), at most
# `seconds`; with a pid, only while that process runs.
wait_for_mode() {  # mode seconds [pid]
  local seen=
  for _ in $(seq $(($2 * 20))); do
    seen=$(active_rate)
    [[ $seen == "$1" ]] && return 0
    [[ -n ${3:-} ]] && ! kill -0 "$3" 2> /dev/null && break
    sleep 0.05
  done
  echo "active mode: '$seen'"
  return 1
}

# Runs the show with `keys` (MOONLARK_TEST_KEYS) and more options, in the
# background; its stderr goes to $work/NAME.err.
start_show() {  # name keys options...
  local name=$1 keys=$2
  shift 2
  MOONLARK_TEST_KEYS=$keys "$exe" --start lens_scene -v --stats "$@" > "$work/$name.out" 2> "$work/$name.err" &
  show_pid=$!
}
end_of_show() {  # name: waits for the show to end, checks its exit code
  local code=0
  wait "$show_pid" || code=$?
  [[ $code -eq 0 ]] || { fail "$1: exit $code"; cat "$work/$1.err"; }
  ! grep -q 'X Error' "$work/$1.err" || { fail "$1: X errors"; cat "$work/$1.err"; }
}
# The share of the ticks counted that were on screen for `k` refreshes, in
# percent, from --stats' line of them.
share_shown_for() {  # name k
  awk -v k="$2" '
    /^every tick on screen for / { print ($6 == k ? 100 : 0); found = 1; exit }
    /^ticks on screen for / {
      line = $0
      sub(/^ticks on screen /, "", line)
      n = split(line, parts, /[,;] */)
      for (i = 1; i <= n; ++i) {
        if (parts[i] ~ /^stepped over: /) { split(parts[i], w, ": "); all += w[2]; continue }
        m = split(parts[i], w, /[ :]+/)  # for K [or more] refresh(es): N
        all += w[m]
        if (w[2] == k) want += w[m]
      }
      printf "%.1f\n", all ? 100 * want / all : 0; found = 1; exit
    }
    END { if (!found) print 0 }' "$work/$1.err"
}
# With no vertical blank to wait for, a presentation that a loaded machine
# makes late by a refresh shows up as one tick on screen too long and the
# next too short (seen: 7 of 296 ticks while other builds ran). A pacer that
# takes the display for another rate is off on every sixth or seventh tick
# (14 % or more), so the even pattern is asked of 95 % of the ticks.
shown_evenly() {  # name k
  local share
  share=$(share_shown_for "$1" "$2")
  awk -v s="$share" 'BEGIN { exit !(s >= 95) }' ||
    { fail "$1: $share % of the ticks on screen for $2 refresh(es), not 95 % or more"; grep -E '^(ticks|every)' "$work/$1.err"; }
}
says() {  # name pattern what
  grep -q -- "$2" "$work/$1.err" || { fail "$1: $3"; grep -v '^moonlark: \(ember\|music\|sound\)' "$work/$1.err"; }
}

# --- A desktop at 60 Hz that also lists 70 and 140 Hz
write_config "$work/three.conf" 60 70 140
start_server "$work/three.conf"
echo "xrandr on the server with 60, 70 and 140 Hz:"
xrandr | sed -n '1,/^DUMMY1/p' | sed '$d'
listed=$(xrandr | grep -c '640x480_\(60\|70\|140\) ')
[[ $listed -eq 3 ]] || fail "the server lists $listed of its three modes"
wait_for_mode "640x480_60 60.00" 2 || fail "the desktop is not at its 60 Hz mode"

# 1. Fullscreen at 70 Hz, F11 back to the desktop's 60 Hz while the show
# runs, F11 again to 70 Hz, Escape: 60 Hz again.
start_show toggles "4000 F11 4000 F11 4000 Escape" --fullscreen
wait_for_mode "640x480_70 70.00" 4 "$show_pid" || fail "--fullscreen did not take the 70 Hz mode"
wait_for_mode "640x480_60 60.00" 6 "$show_pid" || fail "F11 out of fullscreen did not give back the 60 Hz mode"
wait_for_mode "640x480_70 70.00" 6 "$show_pid" || fail "F11 into fullscreen again did not take 70 Hz"
end_of_show toggles
wait_for_mode "640x480_60 60.00" 2 || fail "after the show the desktop is not back at 60 Hz"
says toggles 'fullscreen at 640x480, 70 Hz (the desktop.s mode: 60 Hz)' "-v does not name the mode taken"

# 2. The pacing at 70 Hz: every tick on screen for one refresh.
start_show seventy "4000 Escape" --fullscreen
end_of_show seventy
says seventy '^display refresh: 70 Hz' "--stats does not say 70 Hz"
shown_evenly seventy 1

# 3. --display-rate desktop keeps the desktop's mode.
start_show desktop "3000 Escape" --fullscreen --display-rate desktop
sleep 1.5
[[ $(active_rate) == "640x480_60 60.00" ]] || fail "--display-rate desktop switched to $(active_rate)"
end_of_show desktop
says desktop '^display refresh: 60 Hz' "--stats does not say 60 Hz with --display-rate desktop"
! grep -q 'fullscreen at' "$work/desktop.err" || fail "--display-rate desktop took a mode of its own"
stop_server

# --- A desktop at 60 Hz that lists 140 Hz and no 70
write_config "$work/two.conf" 60 140
start_server "$work/two.conf"
start_show double "4000 Escape" --fullscreen
wait_for_mode "640x480_140 140.00" 4 "$show_pid" || fail "--fullscreen did not take the 140 Hz mode"
end_of_show double
wait_for_mode "640x480_60 60.00" 2 || fail "after the 140 Hz show the desktop is not back at 60 Hz"
says double '^display refresh: 140 Hz' "--stats does not say 140 Hz"
shown_evenly double 2
stop_server

for name in seventy double; do
  echo "$name:"
  grep -E '^(moonlark: fullscreen|display refresh|every tick|ticks on screen|refreshes while)' "$work/$name.err" | sed 's/^/  /'
  echo "  $(share_shown_for "$name" "$([[ $name == seventy ]] && echo 1 || echo 2)") % of the ticks shown evenly"
done
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "the display modes: 70 Hz and 140 Hz taken in fullscreen, the desktop's 60 Hz given back"
