#!/usr/bin/env bash
# Runs the Windows build's tests (from tools/build-windows.sh) under Wine: the
# platform layer's and the SoundFont reader's, then the VST3 test host against the Windows bundle
# (identity, version resource and buses, the instruments the Windows
# instrument writer makes as programs, a note's pitch and level, a program
# change, saved states, the editor opened and closed while notes play). Wine
# runs in a prefix of its own in the build tree; its windows need a display,
# so without one the whole run goes under a virtual one (xvfb-run) when there
# is one to start, and the host's editor test is skipped otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build"
fi

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wineboot --init >/dev/null 2>&1
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT

(cd "$build/tests" && wine ./kovwin_tests_platform.exe)
(cd "$build/tests/import/soundfont" && wine ./kovwin_tests_import_soundfont.exe)
# The dlopen test checks the Linux entry points; the Windows ones have their own.
cd "$build/tests/host"
wine ./kovwin_tests_host.exe --gtest_filter=-HostIdentity.ModuleExportsTheLinuxEntryPoints
