# A Windows ffmpeg.exe for the tests of moonlark.exe record under Wine, as a
# user's own ffmpeg on PATH would be: cross-compiled with mingw-w64 from
# Debian's own source packages of x264 and ffmpeg, configured with only what
# Moonlark's .mp4 and .mkv recordings use (raw pictures and WAV in; libx264,
# AAC and FLAC out; the mp4 and Matroska muxers and demuxers the join reads
# back; the scale, pad and setsar filters). One static program, no DLLs.
# Kept in the same cache as the Windows libraries (scripts/lib/windows_deps.sh),
# one folder per set of versions (the two sources, the compiler, this file).
# usage: source scripts/lib/packages.sh scripts/lib/windows_ffmpeg.sh (which sources windows_deps.sh)
#        dir=$(windows_ffmpeg)   # builds it if missing, prints the folder of ffmpeg.exe
# MOONLARK_CACHE_DIR says where the cache is, as for windows_deps.

_windows_ffmpeg_file=${BASH_SOURCE[0]}
source "$(dirname "$_windows_ffmpeg_file")/windows_deps.sh"

windows_ffmpeg_key() {
  local dscs compiler
  dscs=$(for p in ffmpeg x264; do echo "$p $(source_versions "$p" | tr '\n' ' ')"; done)
  compiler=$(x86_64-w64-mingw32-gcc-posix -dumpfullversion; dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev nasm)
  printf '%s\n%s\n' "$dscs" "$compiler" | cat - "$_windows_ffmpeg_file" | sha256sum | cut -c1-16
}

windows_ffmpeg() {
  install_missing mingw-w64 nasm dpkg-dev make pkg-config >&2
  local jobs key prefix work cross=x86_64-w64-mingw32
  jobs=$(windows_jobs)
  key=$(windows_ffmpeg_key) || return 1
  prefix=$(windows_cache_prefix windows-ffmpeg "$key")
  windows_cache_ready "$prefix" "a Windows ffmpeg.exe" && { echo "$prefix/bin"; return 0; }
  work=$prefix.work
  mkdir -p "$prefix/bin"
  local t0=$SECONDS
  {
    fetch_source x264 "$work/x264" &&
      (cd "$work/x264" && CC=$cross-gcc-posix ./configure --host=$cross --cross-prefix=$cross- --prefix="$work/x264-install" \
        --enable-static --disable-cli --disable-opencl --disable-lavf --disable-swscale --disable-ffms \
        --disable-gpac --disable-lsmash &&
        make -j"$jobs" && make install) >"$work/x264.log" 2>&1 &&
      fetch_source ffmpeg "$work/ffmpeg" &&
      (cd "$work/ffmpeg" && PKG_CONFIG_LIBDIR="$work/x264-install/lib/pkgconfig" PKG_CONFIG_PATH= ./configure \
        --enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix=$cross- \
        --cc=$cross-gcc-posix --cxx=$cross-g++-posix --pkg-config=pkg-config --pkg-config-flags=--static \
        --prefix="$work/ffmpeg-install" --enable-gpl --enable-libx264 --enable-static --disable-shared \
        --extra-ldflags=-static --disable-autodetect --disable-everything --disable-doc --disable-debug \
        --disable-ffplay --disable-ffprobe --disable-network --disable-avdevice --disable-postproc \
        --enable-protocol=file,pipe \
        --enable-demuxer=rawvideo,wav,concat,mov,matroska \
        --enable-decoder=rawvideo,pcm_s16le \
        --enable-encoder=libx264,aac,flac \
        --enable-muxer=mp4,mov,matroska \
        --enable-parser=h264,aac,flac \
        --enable-bsf=h264_mp4toannexb,aac_adtstoasc,extract_extradata \
        --enable-filter=scale,pad,setsar,format,null,anull,aformat,aresample,copy,trim,atrim &&
        make -j"$jobs" && make install) >"$work/ffmpeg.log" 2>&1 &&
      cp "$work/ffmpeg-install/bin/ffmpeg.exe" "$prefix/bin/" &&
      $cross-strip "$prefix/bin/ffmpeg.exe"
  } || {
    tail -30 "$work"/*.log >&2
    echo "building the Windows ffmpeg failed (logs in $work)" >&2
    return 1
  }
  (cd "$work" && for d in x264 ffmpeg; do echo "$d: $(dpkg-parsechangelog -l "$d/debian/changelog" -S Version)"; done
   echo "built in $((SECONDS - t0)) s on $jobs jobs") > "$prefix/versions.txt"
  rm -rf "$work"
  touch "$prefix/.complete"
  echo "$prefix/bin"
}
