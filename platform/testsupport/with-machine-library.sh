#!/usr/bin/env bash
# Runs a command while the machine has a /Library folder, which tests that bless into the platform root
# `/` mount over inside a private mount namespace of theirs. A /Library made here is marked, and the
# last test to end removes it; each holds a shared lock on it meanwhile (as the service manager's
# namespace does, with the same marker). Usage: with-machine-library.sh <command> [arguments...]
set -uo pipefail
readonly marker=/Library/.made-by-qv-service-manager-namespace

while :; do
  if mkdir -m 0755 /Library 2>/dev/null; then
    touch "$marker"
  fi
  [[ -d /Library ]] || { echo "SKIPPED: cannot make the mount point /Library" >&2; exit 77; }
  exec {lock}</Library
  flock --shared "$lock"
  # A test that ended meanwhile may have removed the folder under the lock.
  [[ $(stat -L -c %d:%i "/proc/self/fd/$lock") == "$(stat -c %d:%i /Library 2>/dev/null)" ]] && break
  exec {lock}<&-
done

"$@"
status=$?

exec {lock}<&-
exec {lock}</Library
if flock --exclusive --nonblock "$lock" && [[ -f $marker ]] && [[ $(find /Library -mindepth 1 | wc -l) == 1 ]]; then
  rm "$marker"
  rmdir /Library
fi
exit "$status"
