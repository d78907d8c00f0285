#!/usr/bin/env bash
# Sets up, builds and starts the installer's window. Arguments go to the application
# (for example `-AnalyticsProxyBaseURL host`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
exec build/app/QVInstallerApp.app/Contents/MacOS/QVInstallerApp "$@"
