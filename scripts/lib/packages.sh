# The Debian packages the scripts install, and install_missing, which installs
# those of them not installed yet (with sudo when not root).
# usage: source scripts/lib/packages.sh; install_missing PACKAGE...
#        missing_packages PACKAGE...  prints those not installed, one a line

# What building and running the program needs: scripts/play.sh installs these
# alone and builds the program alone (cmake -DMOONLARK_TESTS=OFF).
program_packages=(g++ make cmake pkg-config libsdl2-dev libxmp-dev libpng-dev libcli11-dev)

# What the tests need besides: the asset tools (FreeType, DejaVu faces), the
# unit tests and benchmarks, the whole-program and music checks (ffmpeg, sox,
# openmpt123, numpy, a virtual display, xdotool), the sanitizer and fuzzer
# builds (clang, valgrind) and the web page (emscripten, Chromium).
test_packages=(libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg openmpt123 sox python3-numpy
  xvfb xauth xdotool clang libclang-rt-14-dev valgrind
  emscripten dpkg-dev python3 chromium chromium-driver)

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
