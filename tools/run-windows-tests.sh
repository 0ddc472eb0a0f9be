#!/usr/bin/env bash
# Runs the Windows build's tests (from tools/build-windows.sh) under Wine: the
# platform layer's, then the VST3 test host against the Windows bundle
# (identity, version resource and buses, the instruments the Windows
# instrument writer makes as programs, a note's pitch and level, a program
# change). Wine runs headless in a prefix of its own in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wineboot --init >/dev/null 2>&1
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT

(cd "$build/tests" && wine ./kovwin_tests_platform.exe)
# The dlopen test checks the Linux entry points; the Windows ones have their own.
cd "$build/tests/host"
wine ./kovwin_tests_host.exe --gtest_filter=-HostIdentity.ModuleExportsTheLinuxEntryPoints
echo "Not run under Wine: opening the editor (under Xvfb) and a saved-state round trip, which the test host does not test yet."
