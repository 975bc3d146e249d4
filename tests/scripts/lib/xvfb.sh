# Runs a command under its own virtual X server. The server picks a free
# display itself (-displayfd), so scripts that run at the same time never
# share one, as xvfb-run -a can when two start together.
# usage: source lib/xvfb.sh; in_xvfb COMMAND ARGS...
# XVFB_ARGS replaces the server's screen arguments (default: one 1280x1024
# screen at 24 bits).
in_xvfb() {
  local fdfile n xpid code
  fdfile=$(mktemp)
  # shellcheck disable=SC2086  # XVFB_ARGS is a list of words
  Xvfb -displayfd 3 ${XVFB_ARGS:--screen 0 1280x1024x24} -nolisten tcp 3> "$fdfile" 2> /dev/null &
  xpid=$!
  for _ in $(seq 200); do
    [[ -s $fdfile ]] && break
    sleep 0.05
  done
  n=$(head -1 "$fdfile")
  rm -f "$fdfile"
  if [[ -z $n ]]; then
    kill "$xpid" 2> /dev/null
    echo "Xvfb did not start"
    return 1
  fi
  set +e
  DISPLAY=:$n "$@"
  code=$?
  set -e
  kill "$xpid" 2> /dev/null
  wait "$xpid" 2> /dev/null
  return $code
}
