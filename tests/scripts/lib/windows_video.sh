# moonlark.exe record VIDEO under Wine, as a Windows user runs it: with an
# ffmpeg.exe on PATH (built from Debian's sources, scripts/lib/windows_ffmpeg.sh)
# and checked against the native build with the native ffmpeg:
#  - .mkv and .mp4 exit 0 with the frame count and every frame time of the
#    native recording of the same range;
#  - the .mkv's pictures decoded match the native frames' PNGs: every frame
#    at least 20 dB PSNR, and at least 40 dB against the native recording
#    (x264's bitstream depends on its thread count, so the files differ);
#  - the .mkv's FLAC sound decodes to exactly the samples of the native WAV;
#  - without ffmpeg on PATH: exit 1 as on Linux, saying what to do, no file;
#    with ffmpeg.exe beside moonlark.exe instead, it works;
#  - a folder and a name with spaces, quotes and non-ASCII characters work;
#  - in a console (windows_video_console): the progress line from the first
#    second, and Ctrl+C, also with an ffmpeg.exe that hangs.
# usage: source lib/windows_video.sh; windows_video_checks APP_DIR NATIVE_EXE OUT_DIR FFMPEG_DIR
# (Wine's environment set, `fail MESSAGE` defined by the caller.)

# The lens scene moves in every pixel: a picture one frame off scores below
# 8 dB there.
_video_range=(--from lens_scene --to 54)
_video_first=3585 _video_last=3779

_video_win() {  # FFMPEG_DIR|- ARGS...: moonlark.exe, with that ffmpeg on PATH
  local dir=$1
  shift
  if [[ $dir == - ]]; then
    wine "$_video_app/moonlark.exe" "$@"
  else
    WINEPATH="Z:${dir//\//\\}" wine "$_video_app/moonlark.exe" "$@"
  fi
}
_video_winpath() { echo "Z:${1//\//\\}"; }
_video_pids() {  # TEXT: the processes whose command line holds TEXT
  local p cmd
  for p in /proc/[0-9]*; do
    cmd=$(tr '\0' ' ' 2> /dev/null < "$p/cmdline") || continue
    [[ $cmd == *"$1"* && ${p#/proc/} != "$BASHPID" ]] && echo "${p#/proc/}"
  done
  return 0
}
_video_times() { ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$1" | sort -n; }
# Per-frame PSNR of VIDEO against REFERENCE (a PNG pattern from FIRST, or a
# video): "min mean frames", an identical frame counted as 100 dB.
_video_psnr() {  # VIDEO REFERENCE [FIRST]
  local reference=(-i "$2") ref_chain="[1:v]format=yuv420p[ref]" stats
  stats=$(mktemp)
  if [[ -n ${3:-} ]]; then
    reference=(-framerate 70 -start_number "$3" -i "$2")
    ref_chain="[1:v]scale=1280:960:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p[ref]"
  fi
  ffmpeg -v error -i "$1" "${reference[@]}" \
    -lavfi "$ref_chain;[0:v]format=yuv420p[v];[v][ref]psnr=shortest=1:stats_file=$stats" -f null - || true
  awk '{ split($6, a, ":"); v = a[2] == "inf" ? 100 : a[2]; if (n == 0 || v < min) min = v; s += v; n++ }
       END { if (n) printf "%.2f %.2f %d\n", min, s / n, n; else print "0 0 0" }' "$stats"
  rm -f "$stats"
}

windows_video_checks() {
  _video_app=$1
  local exe=$2 out=$3 ffdir=$4 code t
  rm -rf "$out"
  mkdir -p "$out/native/frames" "$out/win"
  "$exe" record "$out/native/x.mkv" "${_video_range[@]}" > /dev/null 2>&1
  "$exe" record "$out/native/x.mp4" "${_video_range[@]}" > /dev/null 2>&1
  "$exe" record "$out/native/x.wav" "${_video_range[@]}" > /dev/null 2>&1
  "$exe" frames "$out/native/frames" --from "$_video_first" --to "$_video_last" > /dev/null 2>&1

  # --- .mkv and .mp4 against the native recordings ---------------------------------
  local ext
  for ext in mkv mp4; do
    t=$SECONDS
    set +e
    _video_win "$ffdir" record "$(_video_winpath "$out/win/x.$ext")" "${_video_range[@]}" > "$out/win/$ext.txt" 2>&1
    code=$?
    set -e
    if ((code != 0)) || [[ ! -s $out/win/x.$ext ]]; then
      fail "record x.$ext under Wine: exit $code, $(tr -d '\r' < "$out/win/$ext.txt" | head -5)"
      continue
    fi
    local n_win n_native
    n_win=$(_video_times "$out/win/x.$ext" | wc -l)
    n_native=$(_video_times "$out/native/x.$ext" | wc -l)
    if cmp -s <(_video_times "$out/win/x.$ext") <(_video_times "$out/native/x.$ext") && ((n_win > 0)); then
      echo "record x.$ext under Wine: exit 0 in $((SECONDS - t)) s; $n_win frames at the native frame times"
    else
      fail "x.$ext: $n_win frames (native $n_native), or their times differ from the native ones"
    fi
  done
  if [[ -s $out/win/x.mkv ]]; then
    local pngs native
    read -r -a pngs <<< "$(_video_psnr "$out/win/x.mkv" "$out/native/frames/%06d.png" "$_video_first")"
    read -r -a native <<< "$(_video_psnr "$out/win/x.mkv" "$out/native/x.mkv")"
    if awk -v a="${pngs[0]}" -v b="${native[0]}" -v n="${pngs[2]}" \
         -v want=$((_video_last - _video_first + 1)) 'BEGIN { exit !(a >= 20 && b >= 40 && n == want) }'; then
      echo "x.mkv's pictures: PSNR against the native PNGs min ${pngs[0]} dB, mean ${pngs[1]} dB (${pngs[2]} frames);" \
        "against the native recording min ${native[0]} dB, mean ${native[1]} dB"
    else
      fail "x.mkv's pictures: PSNR against the native PNGs min ${pngs[0]} dB over ${pngs[2]} frames (want >= 20)," \
        "against the native recording min ${native[0]} dB (want >= 40)"
    fi
    if cmp -s <(ffmpeg -v error -i "$out/win/x.mkv" -map 0:a -f s16le -) <(tail -c +45 "$out/native/x.wav"); then
      echo "x.mkv's FLAC sound: exactly the samples of the native x.wav ($(($(stat -c %s "$out/native/x.wav") - 44)) bytes)"
    else
      fail "x.mkv's sound differs from the native x.wav"
    fi
  else
    fail "no x.mkv to hold against the native PNGs and WAV"
  fi

  # --- no ffmpeg on PATH ----------------------------------------------------------------
  local native_code
  set +e
  _video_win - record "$(_video_winpath "$out/win/none.mp4")" --to 1 > /dev/null 2> "$out/win/none.txt"
  code=$?
  env PATH=/nonexistent "$exe" record "$out/native/none.mp4" --to 1 > /dev/null 2>&1
  native_code=$?
  set -e
  if ((code == native_code && code == 1)) && grep -q 'ffmpeg.exe was not found on PATH' "$out/win/none.txt" &&
    [[ ! -e $out/win/none.mp4 ]]; then
    echo "no ffmpeg on PATH: exit $code as on Linux: $(tr -d '\r' < "$out/win/none.txt")"
  else
    fail "no ffmpeg on PATH: exit $code (Linux: $native_code), $(tr -d '\r' < "$out/win/none.txt")"
  fi

  # ffmpeg.exe beside moonlark.exe, not on PATH, as README.txt offers.
  cp "$ffdir/ffmpeg.exe" "$_video_app/"
  set +e
  _video_win - record "$(_video_winpath "$out/win/beside.mp4")" --to 1 > "$out/win/beside.txt" 2>&1
  code=$?
  set -e
  rm -f "$_video_app/ffmpeg.exe"
  if ((code == 0)) && [[ -s $out/win/beside.mp4 ]]; then
    echo "ffmpeg.exe beside moonlark.exe: exit 0"
  else
    fail "ffmpeg.exe beside moonlark.exe: exit $code, $(tr -d '\r' < "$out/win/beside.txt" | head -3)"
  fi

  # --- a name with spaces, quotes and non-ASCII characters ------------------------------
  local dir="$out/win/Ünïcødé 目录 #2" name="Vidéo d'été « 月光 ».mkv"
  mkdir -p "$dir"
  set +e
  _video_win "$ffdir" record "$(_video_winpath "$dir/$name")" --to 1 > "$out/win/name.txt" 2>&1
  code=$?
  set -e
  local frames
  frames=$( ((code == 0)) && _video_times "$dir/$name" | wc -l || echo 0)
  if ((code == 0 && frames == 70)); then
    echo "record under a non-ASCII name with spaces and quotes: exit 0, $frames frames"
  else
    fail "record \"$name\": exit $code, $frames frames: $(tr -d '\r' < "$out/win/name.txt" | head -5)"
  fi

  windows_video_console "$_video_app" "$ffdir" "$out/win"
}

# The recording in a console, as a user at a command prompt sees it (tmux
# gives Wine a terminal; Wine delivers Ctrl+C to a program with a console):
#  - the progress line moves from the first second: a "sound" bar, then a
#    "pictures" bar;
#  - Ctrl+C while the pictures are drawn ends it with 130, as on Linux, and
#    leaves no temporary file;
#  - so does Ctrl+C while an ffmpeg.exe that never reads its input (built
#    here with mingw-w64) holds the picture pipe full: the run ends it and
#    exits within a few seconds, leaving no such ffmpeg running.
# usage: windows_video_console APP_DIR FFMPEG_DIR OUT_DIR
windows_video_console() {
  _video_app=$1
  local ffdir=$2 out=$3
  local stop=$out/stop
  # A root without pseudo-terminals (a bare chroot with no /dev/pts) cannot
  # give Wine a console: these checks are skipped there and say so.
  local probe=moonlark-probe-$$
  if ! tmux -L "$probe" new-session -d "sleep 5" 2> "$out/tmux-probe.txt"; then
    echo "SKIPPED the console checks (Ctrl+C, progress line): tmux cannot open a terminal here: $(head -1 "$out/tmux-probe.txt")"
    return
  fi
  tmux -L "$probe" kill-server 2> /dev/null || true
  _video_console "$ffdir" "$stop"
  if [[ $_console_rc == 130 && -z $_console_left ]]; then
    echo "Ctrl+C while recording: exit 130 as on Linux after ${_console_ms} ms, no temporary left: $_console_said"
  else
    fail "Ctrl+C while recording: exit ${_console_rc:-none} (waited ${_console_ms} ms), left: ${_console_left:-nothing}; $_console_said"
  fi
  if [[ -n $_console_sound && -n $_console_pictures ]] && ((_console_sound <= _console_pictures)); then
    echo "the progress line: a \"sound\" bar ${_console_sound} ms after the start, then \"pictures\" at ${_console_pictures} ms"
  else
    fail "the progress line: the sound bar at ${_console_sound:-never} ms, the pictures bar at ${_console_pictures:-never} ms" \
      "(want the sound's first); $(tail -3 "$stop.pane" 2> /dev/null)"
  fi

  # A hanging ffmpeg.exe: it never reads, never exits.
  local fake=$out/hang-bin-$$
  mkdir -p "$fake"
  printf '#include <windows.h>\nint main(void) { for (;;) Sleep(1000); }\n' > "$fake/hang.c"
  if ! x86_64-w64-mingw32-gcc -O2 -o "$fake/ffmpeg.exe" "$fake/hang.c" 2> "$fake/cc.txt"; then
    fail "the hanging ffmpeg.exe does not build: $(head -3 "$fake/cc.txt")"
    return
  fi
  _video_console "$fake" "$out/stop-hang"
  local hung
  hung=$(_video_pids "hang-bin-$$")
  if [[ $_console_rc == 130 && -z $_console_left && -z $hung ]]; then
    echo "Ctrl+C while ffmpeg.exe hangs with the pipe full: exit 130 after ${_console_ms} ms, no temporary" \
      "and no ffmpeg.exe left: $_console_said"
  else
    fail "Ctrl+C while ffmpeg.exe hangs: exit ${_console_rc:-none (timeout)} (waited ${_console_ms} ms)," \
      "left: ${_console_left:-nothing}, ffmpeg.exe still running: ${hung:+yes}; $_console_said"
  fi
  for pid in $hung; do kill -9 "$pid" 2> /dev/null || true; done
}

# Records the whole show into DIR/show.mkv in a tmux console with FFMPEG_DIR
# on PATH, logging the screen's last line every 0.1 s (ms since the start,
# the line) into DIR.pane; once a
# pictures bar is there and a second has passed, sends Ctrl+C and waits at
# most 15 s. Sets _console_rc (empty: it did not end), _console_ms (from the
# Ctrl+C to the end), _console_left (files left in DIR), _console_said (its
# last message), _console_sound and _console_pictures (ms from the start to
# the first bar of each, or empty).
_video_console() {  # FFMPEG_DIR DIR
  local ffdir=$1 dir=$2 socket=moonlark-video-$$ line t0 now sent=
  rm -rf "$dir" "$dir.pane" "$dir.rc"
  mkdir -p "$dir"
  _console_rc= _console_ms= _console_sound= _console_pictures=
  tmux -L "$socket" new-session -d -x 120 -y 10 \
    "WINEPATH='Z:${ffdir//\//\\}' wine '$_video_app/moonlark.exe' record '$(_video_winpath "$dir/show.mkv")'; echo \$? > '$dir.rc'; sleep 60"
  t0=$(date +%s%3N)
  while :; do
    now=$(($(date +%s%3N) - t0))
    line=$(tmux -L "$socket" capture-pane -p 2> /dev/null | grep -v '^$' | tail -1 || true)
    echo "$now $line" >> "$dir.pane"
    [[ -z $_console_sound && $line == "sound "*"["* ]] && _console_sound=$now
    [[ -z $_console_pictures && $line == "pictures ["* ]] && _console_pictures=$now
    [[ -f $dir.rc ]] && break
    if [[ -z $sent ]] && { [[ -n $_console_pictures ]] && ((now - _console_pictures >= 1000)) || ((now > 60000)); }; then
      tmux -L "$socket" send-keys C-c 2> /dev/null || true
      sent=$now
    fi
    [[ -n $sent ]] && ((now - sent > 15000)) && break
    sleep 0.1
  done
  [[ -f $dir.rc ]] && _console_rc=$(cat "$dir.rc")
  _console_ms=$((now - ${sent:-now}))
  _console_said=$(tmux -L "$socket" capture-pane -p 2> /dev/null | grep -a 'moonlark: ' | tail -1 | sed 's/.*moonlark: /moonlark: /' || true)
  tmux -L "$socket" kill-server 2> /dev/null || true
  # A run that did not end is ended here, by the pids of what it started.
  local pid
  for pid in $(_video_pids "$(_video_winpath "$dir/show")"); do kill -9 "$pid" 2> /dev/null || true; done
  _console_left=$(ls -A "$dir" | tr '\n' ' ' || true)
}
