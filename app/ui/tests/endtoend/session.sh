#!/bin/sh
# Runs one end-to-end scenario of the application in a session of its own: an X server (Xvfb), a
# session bus and the accessibility bus. As root, the session also gets its own network and mount
# namespaces, where a loopback collector can answer the analytics traffic on the real https port
# and a test authority stands in for the system's trusted certificates.
# Usage: session.sh <build dir> <artefacts dir> <scenario> [scenarios file, scenarios.py by default]
set -eu
skip() { echo "SKIPPED: $*" >&2; exit 77; }

for tool in dbus-run-session xdotool import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import pyatspi, Xlib' 2>/dev/null || skip "python3-pyatspi and python3-xlib are needed"

if [ "$(id -u)" = 0 ] && [ -z "${QV_E2E_ISOLATED:-}" ] && unshare --mount --net true 2>/dev/null; then
  exec unshare --mount --net sh -c 'ip link set lo up && QV_E2E_ISOLATED=1 exec sh "$0" "$@"' "$0" "$@"
fi

# Sessions in network namespaces of their own can all take display :0, as their X servers' abstract
# sockets do not meet; their socket files would, in the shared /tmp/.X11-unix, where each server
# replaces the file of the one before and a client that goes by the file (python-xlib does) reaches a
# stranger's server. Each isolated session keeps its socket files to itself.
if [ -n "${QV_E2E_ISOLATED:-}" ]; then
  mkdir -p -m 1777 /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi

here=$(dirname "$0")
exec "$here/../with-xvfb.sh" dbus-run-session -- /usr/bin/python3 "$here/${4:-scenarios.py}" "$1" "$2" "$3"
