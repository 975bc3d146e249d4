#!/usr/bin/env bash
# Builds the show for the browser (index.html and its scripts, moonlark.js,
# moonlark.wasm, with the data files built in) and serves it on 127.0.0.1.
# Before it installs anything or adds an apt source it says so.
#
# usage: bash scripts/web.sh [--build-only] [--tests] [--port N] [--out DIR]
#   --build-only  build, do not serve
#   --tests       also build the core's unit tests for Node.js
#   --port N      serve on port N (default: 8000)
#   --out DIR     put the page in DIR (default: ~/.cache/moonlark/web/dist)
# Nothing is written into the source tree unless --out or WEB_BUILD_DIR point
# there. WEB_BUILD_DIR sets the build directory (default:
# ~/.cache/moonlark/web/build; $XDG_CACHE_HOME in place of ~/.cache when set),
# MOONLARK_DATA_DIR where ember.cmp and moonlark.xm are taken from (default: data).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_only=0
tests=OFF
port=8000
cache=${XDG_CACHE_HOME:-}
[[ $cache == /* ]] || cache=${HOME:?web.sh: HOME is not set; give --out and WEB_BUILD_DIR}/.cache
cache=$cache/moonlark/web
out=$cache/dist
while (($#)); do
  case $1 in
    --build-only) build_only=1 ;;
    --tests) tests=ON ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --out) out=${2:?--out needs a directory}; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "web.sh: --port must be a number from 1 to 65535" >&2
  exit 2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=${WEB_BUILD_DIR:-$cache/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)

# --- tools ------------------------------------------------------------------------------
source "$root/scripts/lib/packages.sh"
source "$root/scripts/lib/jobs.sh"
web_packages=(emscripten dpkg-dev g++ cmake python3)
# emcc runs its JavaScript parts with the machine's Node.js, which finds
# Debian's node modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# --- libxmp's source, from Debian's own source package --------------------------------------
xmp=$build/libxmp

# Say what will change on this machine before changing it.
mapfile -t missing < <(missing_packages "${web_packages[@]}")
sources=()
if [[ ! -f $xmp/src/player.c ]] && ! _has_deb_src; then
  sources+=(/etc/apt/sources.list.d/moonlark-deb-src.sources)
  [[ -f /etc/apt/sources.list ]] && sources+=(/etc/apt/sources.list.d/moonlark-deb-src.list)
fi
if ((${#missing[@]} || ${#sources[@]})); then
  echo "web.sh: first, this changes the system (as root):" >&2
  if ((${#missing[@]})); then echo "  - installs with apt-get: ${missing[*]}" >&2; fi
  if ((${#sources[@]})); then cat >&2 <<MSG
  - adds to apt's sources: ${sources[*]}
    (deb-src entries mirroring this machine's Debian entries) and runs apt-get update,
    so that 'apt-get source libxmp' fetches the libxmp source the page is built with;
    delete them afterwards if you do not want them
MSG
  fi
fi
install_missing "${web_packages[@]}"

if [[ ! -f $xmp/src/player.c ]]; then
  fetch_source libxmp "$xmp" || { echo "web.sh: no libxmp source" >&2; exit 1; }
  [[ -f $xmp/src/player.c ]] || { echo "web.sh: no libxmp source in $xmp" >&2; exit 1; }
fi

# --- the data files, built into the module --------------------------------------------------
embed=$build/moonlark_embed
if [[ ! -x $embed || tools/embed/embed.cpp -nt $embed ]]; then
  c++ -O2 -std=c++17 tools/embed/embed.cpp -o "$embed"
fi
embed_args=()
data_dir=${MOONLARK_DATA_DIR:-data}
for name in ember.cmp moonlark.xm; do
  if [[ -f $data_dir/$name ]]; then
    embed_args+=("$name" "$data_dir/$name")
  else
    echo "web.sh: $data_dir/$name is missing; the page will do without it" >&2
  fi
done
"$embed" "$build/embedded_data.cpp.new" "${embed_args[@]}"
if cmp -s "$build/embedded_data.cpp.new" "$build/embedded_data.cpp"; then
  rm "$build/embedded_data.cpp.new"
else
  mv "$build/embedded_data.cpp.new" "$build/embedded_data.cpp"
fi

# --- the module ---------------------------------------------------------------------------
jobs=$(build_jobs)
emcmake cmake -S web -B "$build/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR=node \
  -DXMP_SOURCE_DIR="$xmp" -DMOONLARK_EMBEDDED_CPP="$build/embedded_data.cpp" \
  -DMOONLARK_WEB_TESTS="$tests" >/dev/null
cmake --build "$build/cmake" -j"$jobs"

rm -f "$out"/index.html "$out"/page.js "$out"/sound.js "$out"/controls.js "$out"/views.js "$out"/show.js "$out"/moonlark.js "$out"/moonlark.wasm
cp web/index.html web/page.js web/sound.js web/controls.js web/views.js web/show.js "$build/cmake/moonlark.js" "$build/cmake/moonlark.wasm" "$out/"
wasm_gz=$(gzip -9c "$out/moonlark.wasm" | wc -c)
js_gz=$(gzip -9c "$out/moonlark.js" | wc -c)
echo "web page in $out: moonlark.wasm $((wasm_gz / 1024)) KB + moonlark.js $((js_gz / 1024)) KB gzipped"

((build_only)) && exit 0
echo "Moonlark: open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
