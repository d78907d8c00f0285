#!/bin/sh
# Runs one end-to-end scenario of the application in a session of its own: an X server (Xvfb), a
# session bus and the accessibility bus. As root, the session also gets its own network and mount
# namespaces, where a loopback collector can answer the analytics traffic on the real https port
# and a test authority stands in for the system's trusted certificates.
# Usage: session.sh <build dir> <artefacts dir> <scenario>
set -eu
skip() { echo "SKIPPED: $*" >&2; exit 77; }

for tool in xvfb-run dbus-run-session xdotool import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import pyatspi, Xlib' 2>/dev/null || skip "python3-pyatspi and python3-xlib are needed"

here=$(dirname "$0")
run="xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- /usr/bin/python3 '$here/scenarios.py' '$1' '$2' '$3'"
if [ "$(id -u)" = 0 ] && unshare --mount --net true 2>/dev/null; then
  exec unshare --mount --net sh -c "ip link set lo up && QV_E2E_ISOLATED=1 $run"
fi
exec sh -c "$run"
