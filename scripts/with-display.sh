#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb picks a free display number itself and reports
# it only once it accepts connections, so runs side by side never share a server and no test
# starts before it listens; it never resets between clients. Only holders of the cookie connect.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-display.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# One MIT cookie for any display of this host: family "wild", no address, no display number.
{
  printf '\xff\xff\x00\x00\x00\x00\x00\x12MIT-MAGIC-COOKIE-1\x00\x10'
  head -c 16 /dev/urandom
} >"$work/auth"
Xvfb -displayfd 3 -auth "$work/auth" -noreset -nolisten tcp -screen 0 1280x1024x24 \
  3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$work/server.log" >&2
    echo "with-display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "with-display: Xvfb did not report its display" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
export XAUTHORITY="$work/auth"
status=0
"$@" || status=$?
exit "$status"
