#!/usr/bin/env bash
# Times blessing the daemon as root, from the call to the blessed daemon answering its handshake (no
# prompt: root holds the right), against `install` of the same file plus starting the daemon by hand
# and the same handshake. Each run replaces the daemon the run before started. Run as root.
# Usage: bench/bless/run.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../../build}")
[ "$(id -u)" -eq 0 ] || { echo "run as root: blessing installs as root" >&2; exit 1; }
label=com.quorvel.QVInstallerApp.qvinstallerd
daemon=$build/daemon/qvinstallerd
probe=$build/platform/servicemanagement/tests/bless_probe
client=$build/daemon/tests/qvdaemon_test_client
for file in "$daemon" "$probe" "$client" "$build/app/QVInstallerApp.app/Contents/Info.plist"; do
  [ -e "$file" ] || { echo "missing $file; build the tree first" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 0755 "$work"
root=$work/root
cleanup() {
  for pid in $(pgrep -f "^$root/" || true); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$root/Library/Security" "$root/Library/PrivilegedHelperTools" "$root/run"
chmod -R 0755 "$root"
cp "$build/codesign/QVTrustedAnchors.pem" "$root/Library/Security/"
bundle=$work/Installer.app
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/Library/LaunchServices"
cp "$probe" "$bundle/Contents/MacOS/QVInstallerApp"
cp "$build/app/QVInstallerApp.app/Contents/Info.plist" "$bundle/Contents/"
cp "$daemon" "$bundle/Contents/Library/LaunchServices/$label"
export QV_PLATFORM_ROOT=$root

cat > "$work/bless.sh" <<SCRIPT
printf 'create\ncopy 3\nbless $label\n' | "$bundle/Contents/MacOS/QVInstallerApp" 2>/dev/null | grep -q '^blessed\$'
printf 'handshake\n' | "$client" 2>/dev/null | grep -q '^handshake {'
SCRIPT

# By hand: end the daemon started before, install the new file, start it, wait for its socket.
socket=$root/run/$label.sock
cat > "$work/by-hand.sh" <<SCRIPT
# Ended once it is gone or a zombie: a container's init may reap it only later.
if [ -s "$work/pid" ]; then
  pid=\$(cat "$work/pid"); kill \$pid 2>/dev/null
  while read -r stat < /proc/\$pid/stat 2>/dev/null; do case "\${stat##*) }" in Z*) break;; esac; done
fi
rm -f "$socket"
install -m 0755 "$daemon" "$root/Library/PrivilegedHelperTools/$label"
setsid "$root/Library/PrivilegedHelperTools/$label" </dev/null >/dev/null 2>&1 &
echo \$! > "$work/pid"
while [ ! -S "$socket" ]; do :; done
printf 'handshake\n' | "$client" 2>/dev/null | grep -q '^handshake {'
SCRIPT

hyperfine --warmup 3 --runs "${QV_BENCH_RUNS:-40}" \
  --command-name "bless as root, to the handshake" "sh $work/bless.sh" \
  --command-name "install, start by hand, handshake" "sh $work/by-hand.sh" \
  --export-json "$work/result.json"

# hyperfine's summary shows means; the target is on medians.
grep -o '"\(command\|median\)": *[^,]*' "$work/result.json" | sed 's/"//g' | paste - - \
  | awk -F'\t' '{ sub("command: ", "", $1); sub("median: ", "", $2); m[NR] = $2; printf "median %-40s %.1f ms\n", $1, $2 * 1000 }
                END { printf "ratio %.2fx (target within 1.5x)\n", m[1] / m[2] }'
