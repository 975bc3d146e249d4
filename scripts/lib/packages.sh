# The Debian packages the scripts install, and install_missing, which installs
# those of them not installed yet (with sudo when not root).
# usage: source scripts/lib/packages.sh; install_missing PACKAGE...
#        missing_packages PACKAGE...  prints those not installed, one a line

# What building and running the program needs: scripts/play.sh installs these
# alone and builds the program alone (cmake -DMOONLARK_TESTS=OFF).
program_packages=(g++ make cmake pkg-config libsdl2-dev libxmp-dev libpng-dev libcli11-dev)

# What the tests need besides: the compiler cache their many builds share
# (cmake/moonlark_ccache.cmake), the asset tools (FreeType, DejaVu faces), the
# unit tests and benchmarks, the whole-program and music checks (ffmpeg, sox,
# openmpt123, numpy, a virtual display, xdotool, and Xorg's dummy driver with
# xrandr for the display modes fullscreen takes), the sanitizer and fuzzer
# builds (clang, valgrind), the web page (emscripten, Chromium, Firefox ESR) and the
# release checks (Debian packaging, mingw-w64 and Wine).
test_packages=(ccache libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg openmpt123 sox python3-numpy
  xvfb xauth xdotool xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils clang libclang-rt-14-dev valgrind
  emscripten dpkg-dev python3 chromium chromium-driver firefox-esr
  debhelper lintian zip unzip debootstrap mingw-w64 wine64 wine)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || echo "$p"
  done
}

install_missing() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}" >&2
  local sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Source entries (deb-src) mirroring the machine's Debian package entries, so
# that apt-get source works; added once, as moonlark-deb-src.*.
_has_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
# Several scripts (the web page's and the Windows build, run side by side by
# the tests) may get here at once: one lock, so none of them asks apt for a
# source before the lists that hold it are read, nor runs apt-get update
# while another holds apt's lock.
enable_deb_src() {
  local lock=${TMPDIR:-/tmp}/moonlark-deb-src.lock
  (
    flock 9
    _add_deb_src
  ) 9> "$lock"
}
_add_deb_src() {
  if _has_deb_src && apt-cache showsrc --only-source zlib 2> /dev/null | grep -q '^Version:'; then
    return 0
  fi
  local sudo_cmd=() tmp f
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  if _has_deb_src; then
    # The entries are there but apt has not read them yet.
    "${sudo_cmd[@]}" apt-get update -qq
    return 0
  fi
  echo "adding Debian source entries (deb-src) for apt-get source" >&2
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != */moonlark-deb-src.sources ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
           gsub(/(^|\n)#[^\n]*/, "")
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done > "$tmp/moonlark-deb-src.sources"
  if [[ -f /etc/apt/sources.list ]]; then
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' /etc/apt/sources.list > "$tmp/deb-src.list"
  fi
  "${sudo_cmd[@]}" cp "$tmp/moonlark-deb-src.sources" /etc/apt/sources.list.d/moonlark-deb-src.sources
  if [[ -s $tmp/deb-src.list ]]; then
    "${sudo_cmd[@]}" cp "$tmp/deb-src.list" /etc/apt/sources.list.d/moonlark-deb-src.list
  fi
  rm -rf "$tmp"
  "${sudo_cmd[@]}" apt-get update -qq
}

# The versions of PACKAGE's source that the archive lists, newest first.
source_versions() {
  enable_deb_src
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -urV
}

# Tries the newest version first, then older ones that the archive still
# lists (a mirror may carry the main archive but not the security one).
fetch_source() {
  local package=$1 dir=$2 log version
  enable_deb_src
  rm -rf "$dir.fetch"
  mkdir -p "$dir.fetch"
  log=$dir.fetch/apt-get-source.log
  : > "$log"
  for version in $(source_versions "$package"); do
    if (cd "$dir.fetch" && apt-get source -qq "$package=$version" >/dev/null 2>>"$log"); then
      local unpacked
      unpacked=$(find "$dir.fetch" -mindepth 1 -maxdepth 1 -type d | head -1)
      [[ -n $unpacked ]] || break
      rm -rf "$dir"
      mv "$unpacked" "$dir"
      rm -rf "$dir.fetch"
      return 0
    fi
    rm -rf "${dir:?}.fetch"/*
  done
  cat "$log" >&2
  echo "apt-get source $package failed" >&2
  return 1
}
