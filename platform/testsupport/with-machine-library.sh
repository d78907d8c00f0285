#!/usr/bin/env bash
# Runs a command while the machine has a /Library folder (machine-library.sh says why and how).
# Usage: with-machine-library.sh <command> [arguments...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/machine-library.sh"

hold_machine_library || { echo "SKIPPED: cannot make the mount point /Library" >&2; exit 77; }
"$@"
status=$?
exec {machineLibraryLock}<&-
release_machine_library
exit "$status"
