#!/bin/sh
# Runs a command on an X server of its own (Xvfb, with OpenGL through Mesa), then ends the server.
# Usage: with-xvfb.sh <command> [arguments...]; exits with the command's status, or 77 (skipped)
# when Xvfb is not installed.
set -eu
for tool in Xvfb xauth mcookie; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 77; }
done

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
"$@" || status=$?
exit "$status"
