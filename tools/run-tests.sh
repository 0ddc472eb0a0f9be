#!/usr/bin/env bash
# Runs every KovWin test in a build tree (default: build). Tests that open
# windows run under a virtual display when there is no real one.
set -euo pipefail
build="${1:-build}"
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
fi
exec ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
