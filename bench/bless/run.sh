#!/usr/bin/env bash
# Times blessing the daemon as root, from the call to the blessed daemon answering its handshake (no
# prompt: root holds the right), against `install` of the same file plus starting the daemon by hand
# and the same handshake, the two alternating. Each run replaces the daemon the run before started.
# Run as root.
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

# The two sides alternate run by run (and which goes first), so that a load that comes and goes on a
# shared machine weighs on both alike; each round's ratio compares runs made moments apart.
elapsed() {
  local start=${EPOCHREALTIME/./}
  sh "$1" || { echo "$1 failed" >&2; return 1; }
  echo $(( ${EPOCHREALTIME/./} - start ))
}
for _ in 1 2 3; do elapsed "$work/bless.sh" >/dev/null; elapsed "$work/by-hand.sh" >/dev/null; done
runs=${QV_BENCH_RUNS:-40}
for ((round = 0; round < runs; ++round)); do
  if (( round % 2 == 0 )); then
    blessed=$(elapsed "$work/bless.sh"); byHand=$(elapsed "$work/by-hand.sh")
  else
    byHand=$(elapsed "$work/by-hand.sh"); blessed=$(elapsed "$work/bless.sh")
  fi
  echo "$blessed $byHand"
done > "$work/times"

# Medians and ranges of each side, the ratio of the medians and the median of the rounds' own ratios.
summary() { sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'; }
read -r blessMedian blessLow blessHigh < <(cut -d' ' -f1 "$work/times" | summary)
read -r byHandMedian byHandLow byHandHigh < <(cut -d' ' -f2 "$work/times" | summary)
read -r roundRatio _ < <(awk '{ print $1 / $2 }' "$work/times" | summary)
awk -v bm="$blessMedian" -v bl="$blessLow" -v bh="$blessHigh" -v hm="$byHandMedian" -v hl="$byHandLow" -v hh="$byHandHigh" \
    -v rr="$roundRatio" -v rounds="$runs" 'BEGIN {
  printf "median %-35s %6.1f ms (%.1f to %.1f)\n", "bless as root, to the handshake", bm / 1000, bl / 1000, bh / 1000
  printf "median %-35s %6.1f ms (%.1f to %.1f)\n", "install, start by hand, handshake", hm / 1000, hl / 1000, hh / 1000
  printf "ratio %.2fx of the medians, %.2fx the median round (target within 1.5x; %d rounds)\n", bm / hm, rr, rounds
}'
