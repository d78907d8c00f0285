#!/bin/sh
# Runs one end-to-end scenario of the application in a session of its own: an X server (Xvfb), a
# session bus and the accessibility bus. As root, the session also gets its own network and mount
# namespaces, where a loopback collector can answer the analytics traffic on the real https port
# and a test authority stands in for the system's trusted certificates.
# Usage: session.sh <build dir> <artefacts dir> <scenario> [scenarios file, scenarios.py by default]
set -eu
skip() { echo "SKIPPED: $*" >&2; exit 77; }

for tool in Xvfb xauth mcookie dbus-run-session xdotool import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import pyatspi, Xlib' 2>/dev/null || skip "python3-pyatspi and python3-xlib are needed"

if [ "$(id -u)" = 0 ] && [ -z "${QV_E2E_ISOLATED:-}" ] && unshare --mount --net true 2>/dev/null; then
  exec unshare --mount --net sh -c 'ip link set lo up && QV_E2E_ISOLATED=1 exec sh "$0" "$@"' "$0" "$@"
fi

session=$(mktemp -d)
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$session"
}
trap finish EXIT
trap 'exit 130' INT TERM

# The server picks a free display itself and writes its number when it is ready: no two sessions
# can race for one, and none starts on a display that an ending server still holds. Without
# -noreset the server would start over each time its last client leaves, refusing connections
# meanwhile, as when the accessibility bus has looked at it just before the application starts.
export XAUTHORITY="$session/Xauthority"
cookie=$(mcookie)
xauth -q -f "$session/server-auth" add :0 . "$cookie" 2>/dev/null
Xvfb -displayfd 3 -auth "$session/server-auth" -nolisten tcp -noreset -screen 0 1280x1024x24 \
  3>"$session/display" 2>"$session/xvfb.log" &
server=$!
tries=0
until grep -q '^[0-9][0-9]*$' "$session/display" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$server" 2>/dev/null; then
    cat "$session/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(cat "$session/display")"
xauth -q add "$DISPLAY" . "$cookie" 2>/dev/null

status=0
dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/${4:-scenarios.py}" "$1" "$2" "$3" || status=$?
exit "$status"
