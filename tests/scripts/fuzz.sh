#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan; the "fuzz" preset) in
# BINARY_DIR/fuzz, replays every input kept in tests/fuzz_corpus/<target>/
# (seeds and past crashes), then fuzzes the three targets side by side, each
# for FUZZ_SECONDS (default 20). A crash fails the test; its input is copied
# to BINARY_DIR/fuzz-crashes/
# (add it to tests/fuzz_corpus/<target>/ once fixed, so it is replayed ever
# after). With FUZZ_UPDATE_CORPUS=1 the new inputs found are merged into the
# kept corpus.
# usage: fuzz.sh [--build-only] MOONLARK_EXE SOURCE_DIR BINARY_DIR (lib/preset_build.sh)
set -euo pipefail
build_only=0
[[ ${1:-} == --build-only ]] && { build_only=1; shift; }
src=$(realpath "$2") bin=$(realpath "$3")
seconds=${FUZZ_SECONDS:-20}
build=$bin/fuzz
source "$(dirname "$0")/lib/preset_build.sh"
preset_build fuzz "$src" "$bin" fuzz_scene_data fuzz_module fuzz_command_line
((build_only)) && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes=$bin/fuzz-crashes
mkdir -p "$crashes"
failed=0
declare -A flags=(
  [fuzz_scene_data]="-max_len=70000"
  [fuzz_module]="-max_len=16384"
  [fuzz_command_line]="-max_len=256 -close_fd_mask=3"
)
# One target: its kept inputs replayed, then fuzzed; prints its verdict.
fuzz_target() {  # target
  local target=$1 exe=$build/fuzz/$1 kept=$src/tests/fuzz_corpus/$1 new=$work/$1
  mkdir -p "$new"
  # shellcheck disable=SC2086
  if ! "$exe" ${flags[$target]} -runs=0 -timeout=30 "$kept" > "$work/$target.replay" 2>&1; then
    echo "$target: a kept input fails:"; tail -40 "$work/$target.replay"; return 1
  fi
  local verdict=0
  # shellcheck disable=SC2086
  if "$exe" ${flags[$target]} -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$target-" "$new" "$kept" > "$work/$target.log" 2>&1; then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') inputs in ${seconds}s, $(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | grep -oE 'cov: [0-9]+'), no fault"
  else
    echo "$target: FAULT"; tail -60 "$work/$target.log"
    cp "$work/$target"-* "$crashes/" 2>/dev/null || true
    echo "input kept in $crashes"; verdict=1
  fi
  if [[ ${FUZZ_UPDATE_CORPUS:-0} == 1 ]]; then
    # shellcheck disable=SC2086
    "$exe" ${flags[$target]} -merge=1 "$kept" "$new" > /dev/null 2>&1 || true
  fi
  return $verdict
}
# The targets fuzz side by side, one process each (ctest counts the test as
# MOONLARK_JOBS processors, at least three); their verdicts print in order.
targets=(fuzz_scene_data fuzz_module fuzz_command_line)
pids=()
for target in "${targets[@]}"; do
  fuzz_target "$target" > "$work/$target.verdict" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$work/${targets[$i]}.verdict"
done
exit $failed
