#!/usr/bin/env bash
# The test tiers as ctest sees them (cmake/moonlark_test_tiers.cmake): every
# test carries exactly one tier label, and every build of the program inside
# a test (a build_NAME fixture, or a shell check that builds and is not
# preceded by one) is counted as the processors it uses: PROCESSORS equal to
# the MOONLARK_JOBS it is given, more than one.
# usage: test_tiers.sh MOONLARK_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
src=$(realpath "$2") bin=$(realpath "$3")
# Listed from a copy of the build's test files: ctest writes its log of a
# listing into the build tree, over the log of a test run that is going on.
listing=$(mktemp -d)
trap 'rm -rf "$listing"' EXIT
(cd "$bin" && find . -name CTestTestfile.cmake -exec cp --parents {} "$listing/" \;)
ctest --test-dir "$listing" --show-only=json-v1 > "$bin/test-tiers.json"
python3 - "$src" "$bin/test-tiers.json" <<'PY'
import json, re, sys
src, listing = sys.argv[1], sys.argv[2]
rules = open(f"{src}/cmake/moonlark_test_tiers.cmake").read()
tiers = set(re.search(r"set\(MOONLARK_TEST_TIERS ([^)]*)\)", rules).group(1).split())
tests = json.load(open(listing))["tests"]
faults = []
counts = {}
for test in tests:
    name = test["name"]
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = props.get("LABELS", [])
    own = [l for l in labels if l in tiers]
    if len(own) != 1:
        faults.append(f"{name}: tier labels {own or 'none'} (labels: {labels})")
        continue
    counts[own[0]] = counts.get(own[0], 0) + 1
    env = dict(e.split("=", 1) for e in props.get("ENVIRONMENT", []))
    processors = int(props.get("PROCESSORS", 1))
    jobs = env.get("MOONLARK_JOBS")
    if jobs is not None and jobs != str(processors):
        faults.append(f"{name}: MOONLARK_JOBS={jobs} but PROCESSORS {processors}")
    command = test.get("command", [])
    script = next((c for c in command if c.endswith(".sh")), None)
    if not script or script.endswith("/tests/scripts/test_tiers.sh"):  # its own text holds the patterns
        continue
    builds = re.search(r"cmake --build|preset_build |scripts/release\.sh|web_test\.sh", open(script).read())
    counted = processors > 1 and jobs == str(processors)
    built_before = any(f.startswith("build_") for f in props.get("FIXTURES_REQUIRED", []))
    if builds and not counted and not built_before:
        faults.append(f"{name} builds, but ctest counts it as {processors} processor(s) "
                      f"with MOONLARK_JOBS={jobs} and it requires no build_ fixture")
    if "--build-only" in command and not counted:
        faults.append(f"{name} is a build, but ctest counts it as {processors} processor(s) with MOONLARK_JOBS={jobs}")
print("tests per tier:", ", ".join(f"{t} {counts.get(t, 0)}" for t in sorted(tiers)))
for fault in faults:
    print("FAIL:", fault)
sys.exit(1 if faults else 0)
PY
