# The first step of the sanitizer and fuzzer checks: one of CMakePresets.json's
# configure presets built in BINARY_DIR/PRESET, with build_jobs compile jobs
# (scripts/lib/jobs.sh). Called with --build-only, the check stops after it:
# ctest runs that as a test of its own (build_NAME), counted as its compile
# jobs, before the check, whose own build then finds nothing left to do.
# usage: source lib/preset_build.sh
#        preset_build PRESET SOURCE_DIR BINARY_DIR TARGET...
preset_build() {
  local preset=$1 src=$2 bin=$3 jobs
  shift 3
  source "$src/scripts/lib/jobs.sh"
  jobs=$(build_jobs)
  cmake --preset "$preset" -S "$src" -B "$bin/$preset" > "$bin/$preset-configure.log" 2>&1 ||
    { cat "$bin/$preset-configure.log"; return 1; }
  cmake --build "$bin/$preset" -j"$jobs" --target "$@" > "$bin/$preset-build.log" 2>&1 ||
    { tail -50 "$bin/$preset-build.log"; return 1; }
}
