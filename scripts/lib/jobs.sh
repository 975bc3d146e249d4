# How many compile jobs a build may run: MOONLARK_JOBS when it is set (ctest
# sets it for each test that builds, to the processors it counts for that
# test, so the builds inside a test run take no more of the machine than ctest
# reckons with), else the cores, at most 8 (the machine may be shared).
# usage: source scripts/lib/jobs.sh; jobs=$(build_jobs)
build_jobs() {
  local jobs=${MOONLARK_JOBS:-}
  if [[ -z $jobs ]]; then
    jobs=$(nproc)
    ((jobs > 8)) && jobs=8
  elif ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "MOONLARK_JOBS must be a whole number of jobs, at least 1, not '$jobs'" >&2
    return 1
  fi
  echo "$jobs"
}
