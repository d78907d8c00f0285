#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest. Usage: scripts/test.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"
