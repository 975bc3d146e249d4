#!/usr/bin/env bash
# The Windows zip as a user gets it, run under Wine (Debian's wine64) with a
# virtual display: scripts/release.sh builds it; unpacked, moonlark.exe
#  - writes the whole show's frames byte for byte as the native build does
#    (per scene: identical PNGs and identical pixels, tests/scripts/lib/compare_frames.py),
#  - records the same WAV byte for byte, also under a non-ASCII file name,
#  - records .mkv and .mp4 videos with an ffmpeg.exe on PATH, built from
#    Debian's sources (tests/scripts/lib/windows_video.sh says what is checked),
#  - reads a --data-dir with a non-ASCII name,
#  - answers --version, --help, a bad option and frames under a file with the
#    native exit codes,
#  - opens its window, plays for 20 s and ends with Escape (exit 0), and with
#    the close button (exit 0),
#  - keeps the saved sound setup in %APPDATA%\moonlark\setup.conf and F12's
#    screenshots in the user's Pictures\moonlark folder.
# With --build-only it builds what the checks run and stops: the Windows
# libraries and ffmpeg.exe (kept in the user's cache, so built only when
# missing) and the zip (ctest's build_release_windows, counted as its jobs).
# Usage: release_windows.sh [--build-only] MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
build_only=0
[[ ${1:-} == --build-only ]] && { build_only=1; shift; }
if [[ ${1:-} == --live ]]; then
  app=$2 source_dir=$3 failures=0
  fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
  live() {  # label keys|close seconds-before
    local label=$1 how=$2 wait_s=$3 pid wid code key t
    wine "$app/moonlark.exe" --start title_cards > "$app/live.txt" 2>&1 &
    pid=$!
    wid=
    for _ in $(seq 600); do
      wid=$(timeout 3 xdotool search --name '^Moonlark$' 2>/dev/null | head -1 || true)
      [[ -n $wid ]] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    [[ -n $wid ]] || { fail "$label: no window"; kill "$pid" 2>/dev/null; wait "$pid" || true; return; }
    sleep "$wait_s"
    kill -0 "$pid" 2>/dev/null || { fail "$label: the show ended by itself"; return; }
    if [[ $how == close ]]; then
      python3 "$source_dir/tests/scripts/lib/close_window.py" "$wid"
    else
      xdotool windowfocus --sync "$wid" 2>/dev/null || true
      for key in $how; do xdotool key --window "$wid" "$key"; sleep 1; done
    fi
    t=$SECONDS
    set +e
    timeout 20 tail --pid="$pid" -f /dev/null
    wait "$pid"; code=$?
    set -e
    # Wine ends a process whose other threads do not stop in time after
    # ExitProcess with SIGKILL (137), losing the program's own status; on a
    # loaded two-core machine that happened once in a few runs. Such a run
    # is tried once more, and said.
    if ((code == 137)) && [[ -z ${LIVE_RETRIED:-} ]]; then
      echo "$label: exit 137 (killed, Wine's status, not the program's); once more"
      LIVE_RETRIED=1 live "$label" "$how" "$wait_s"
      return
    fi
    ((code == 0)) || { fail "$label: exit $code"; cat "$app/live.txt"; }
    echo "$label: exit $code, $((SECONDS - t)) s after the last key"
  }
  live "the window, 20 s of the show, then F12 and Escape" "F12 Escape" 20
  live "the window's close button" close 3
  # The sound setup, chosen with the keys and saved.
  MOONLARK_TEST_KEYS="3000 Down Return 3000 Escape" wine "$app/moonlark.exe" --setup --save-setup > /dev/null 2>&1 || true
  exit $((failures > 0))
fi
exe=$(realpath "$1")
source_dir=$(realpath "$2")
binary_dir=$3
work=$binary_dir/release-windows
mkdir -p "$work"
work=$(cd "$work" && pwd)
exec 9>"$work/.lock"
flock 9
source "$source_dir/scripts/lib/packages.sh"
source "$source_dir/scripts/lib/windows_ffmpeg.sh"
source "$source_dir/tests/scripts/lib/windows_video.sh"
install_missing wine64 wine xvfb xauth xdotool unzip python3 tmux ffmpeg >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

t0=$SECONDS
if ((build_only)); then
  windows_deps > /dev/null
  echo "the Windows libraries: $((SECONDS - t0)) s"
  t=$SECONDS
  windows_ffmpeg > /dev/null
  echo "the Windows ffmpeg.exe: $((SECONDS - t)) s"
  t0=$SECONDS
fi
RELEASE_BUILD_DIR=$work/build bash "$source_dir/scripts/release.sh" --only windows --out "$work/dist" > "$work/release.log" 2>&1 ||
  { tail -30 "$work/release.log"; echo "FAIL: release.sh --only windows"; exit 1; }
version=$(sed -n 's/^project(moonlark VERSION \([0-9][0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
zip=$work/dist/moonlark-$version-windows-x86_64.zip
[[ -f $zip ]] || { echo "FAIL: no $zip"; exit 1; }
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes, built in $((SECONDS - t0)) s"
((build_only)) && exit 0
rm -rf "$work/unpacked" "$work/home" "$work/out"
mkdir -p "$work/unpacked" "$work/home" "$work/out"
unzip -q "$zip" -d "$work/unpacked"
app=$work/unpacked/moonlark-$version-windows-x86_64
for f in moonlark.exe libxmp.dll README.txt licences/SDL2.txt licences/libxmp.txt licences/libpng.txt licences/zlib.txt \
  licences/moonlark.txt; do
  [[ -f $app/$f ]] || fail "the zip has no $f"
done
# Ours in full, with Windows line ends.
cmp -s <(tr -d '\r' < "$app/licences/moonlark.txt") "$source_dir/LICENSE" || fail "licences/moonlark.txt is not LICENSE"
grep -q 'MIT licence' "$app/licences/moonlark.txt" && grep -q 'Attribution 4.0 International' "$app/licences/moonlark.txt" ||
  fail "licences/moonlark.txt lacks a licence text"
grep -q 'ffmpeg' "$app/README.txt" || fail "README.txt does not say that video needs ffmpeg"

# The Windows ffmpeg.exe, from the user's cache (before HOME is Wine's).
t=$SECONDS
ffmpeg_dir=$(windows_ffmpeg) || { fail "no Windows ffmpeg.exe"; ffmpeg_dir=; }
echo "the Windows ffmpeg.exe: $(cat "$ffmpeg_dir/../versions.txt" 2> /dev/null | tr '\n' ' ')($((SECONDS - t)) s here)"

# A Wine of its own: its own prefix and home, no audio device, no debug noise.
export HOME=$work/home WINEPREFIX=$work/home/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export SDL_AUDIODRIVER=dummy
wine wineboot -i > /dev/null 2>&1 || true
win() { wine "$app/moonlark.exe" "$@"; }
winpath() { echo "Z:${1//\//\\}"; }

# --- the command line ------------------------------------------------------------------
[[ $(win --version 2>&1 | tr -d '\r' | head -1) == "moonlark $version" ]] || fail "--version: $(win --version 2>&1)"
win --version 2>&1 | grep -q 'MIT licence' || fail "--version names no licence: $(win --version 2>&1)"
set +e
win --help > "$work/out/help.txt" 2>&1; help_code=$?
win --no-such-option > /dev/null 2> "$work/out/bad.txt"; bad_code=$?
"$exe" --no-such-option > /dev/null 2> "$work/out/bad-native.txt"; bad_native=$?
touch "$work/out/a-file"
win frames "$(winpath "$work/out/a-file/frames")" > /dev/null 2>&1; missing_code=$?
set -e
((help_code == 0)) || fail "--help exited $help_code"
grep -q -- '--fullscreen' "$work/out/help.txt" || fail "--help printed no options"
((bad_code == bad_native && bad_code == 2)) || fail "a bad option exited $bad_code (native: $bad_native)"
cmp -s <(tr -d '\r' < "$work/out/bad.txt") "$work/out/bad-native.txt" || fail "a bad option's message differs from the native one"
((missing_code == 1)) || fail "frames under a file exited $missing_code, not 1"
echo "--version, --help (0), a bad option ($bad_code), frames under a file ($missing_code): as on Linux"

# --- frames and the WAV against the native build ---------------------------------------------
mkdir -p "$work/out/native"
"$exe" frames "$work/out/native" > /dev/null 2>&1
t=$SECONDS
# A folder that does not exist yet: frames makes it.
win frames "$(winpath "$work/out/windows")" > /dev/null 2>&1 || fail "frames exited $?"
echo "frames of the whole show under Wine: $((SECONDS - t)) s"
python3 "$source_dir/tests/scripts/lib/compare_frames.py" "$work/out/native" "$work/out/windows" ||
  fail "the Windows frames differ from the native ones"
rm -rf "$work/out/native" "$work/out/windows"
"$exe" record "$work/out/native.wav" > /dev/null 2>&1
mkdir -p "$work/out/Ünïcødé 目录"
win record "$(winpath "$work/out/Ünïcødé 目录/Mélodie 月光.wav")" > /dev/null 2>&1 || fail "record .wav exited $?"
if cmp -s "$work/out/native.wav" "$work/out/Ünïcødé 目录/Mélodie 月光.wav"; then
  echo "record: the WAV under a non-ASCII name equals the native one ($(stat -c %s "$work/out/native.wav") bytes)"
else
  fail "the Windows WAV (non-ASCII name) differs from the native one, or is missing"
fi
ls -A "$work/out" | grep -q '\.part' && fail "a temporary file was left: $(ls -A "$work/out")"

# --- a --data-dir with a non-ASCII name --------------------------------------------------------
# Its ember.cmp cut short: the message shows that the file in it was read.
data="$work/out/Dönnées 数据"
mkdir -p "$data"
head -c 100 "$source_dir/data/ember.cmp" > "$data/ember.cmp"
set +e
win --data-dir "$(winpath "$data")" frames "$(winpath "$work/out/data-frames")" --to 0 > /dev/null 2> "$work/out/data.txt"
data_code=$?
"$exe" --data-dir "$data" frames "$work/out/data-native" --to 0 > /dev/null 2> "$work/out/data-native.txt"
data_native=$?
set -e
if ((data_code == data_native && data_code == 1)) && cmp -s <(tr -d '\r' < "$work/out/data.txt") "$work/out/data-native.txt"; then
  echo "--data-dir with a non-ASCII name: its file read, as natively: $(cat "$work/out/data-native.txt")"
else
  fail "--data-dir \"$data\": exit $data_code (native $data_native): $(tr -d '\r' < "$work/out/data.txt")"
fi

# --- video, with a Windows ffmpeg.exe on PATH --------------------------------------------------
t=$SECONDS
[[ -n $ffmpeg_dir ]] && windows_video_checks "$app" "$exe" "$work/out/video" "$ffmpeg_dir"
echo "video checks: $((SECONDS - t)) s"
rm -rf "$work/out/video"

# --- the live window ------------------------------------------------------------------------------
appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/moonlark
pictures=$WINEPREFIX/drive_c/users/$(id -un)/Pictures/moonlark
# Wine's own processes that started without a display would keep windows
# from opening: the live part starts with none running for this prefix.
wineserver -w
source "$source_dir/tests/scripts/lib/xvfb.sh"
in_xvfb bash "$0" --live "$app" "$source_dir" || failures=$((failures + 1))
wineserver -w
ls "$pictures"/moonlark-*-4x3.png > /dev/null 2>&1 && echo "F12: screenshots in Pictures\\moonlark: $(ls "$pictures" | tr '\n' ' ')" ||
  fail "no screenshot in $pictures"
[[ -f $appdata/setup.conf ]] && echo "--save-setup: %APPDATA%\\moonlark\\setup.conf: $(grep -v '^#' "$appdata/setup.conf" | tr '\n' ' ')" ||
  fail "no setup.conf in $appdata"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "windows release under Wine: ok"
