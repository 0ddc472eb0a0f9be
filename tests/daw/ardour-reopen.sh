#!/usr/bin/env bash
# Saves a project with the plug-in in Ardour 7 (Debian's ardour package,
# headless: ardour7-lua on its dummy backend) and reopens it in a fresh
# Ardour process; reopen-session.lua says what is checked.
#   ardour-reopen.sh MODULE WRITER
# MODULE is the built bundle's Linux module (KovWin.vst3/Contents/*/KovWin.so),
# WRITER the instrument writer. Everything happens in a temporary folder that
# is also HOME, so the user's ~/.vst3, Ardour settings and plug-in settings are
# never touched. Without ardour7-lua the test is skipped (exit 77), unless
# KOVWIN_REQUIRE_DAW is set (as CI does): then that is a failure.
set -euo pipefail
module=$1
writer=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v ardour7-lua >/dev/null; then
    if [ -n "${KOVWIN_REQUIRE_DAW:-}" ]; then
        echo "ardour7-lua is not installed, and KOVWIN_REQUIRE_DAW asks for it" >&2
        exit 1
    fi
    echo "ardour7-lua is not installed (Debian package ardour): skipped"
    exit 77
fi
ardour_libs=/usr/lib/ardour7
scanner=$ardour_libs/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
    echo "no VST3 scanner at $scanner" >&2
    exit 1
fi

bundle=$(cd "$(dirname "$module")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kovwin-ardour.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export VST3_PATH=$work/vst3
instruments=$VST3_PATH/KovWin.instruments
mkdir -p "$HOME" "$instruments"
cp -r "$bundle" "$VST3_PATH/"

# Two programs whose tones differ by 12 dB, so that the played level also
# tells which one plays. The second, the one chosen, holds a long sample, so
# that its load lasts long enough for changes to arrive while it runs.
ardour7-lua "$here/write-tone.lua" "$work/short.wav" 440 0.5 2 >/dev/null
ardour7-lua "$here/write-tone.lua" "$work/long.wav" 440 0.125 60 >/dev/null
"$writer" --out "$instruments/1 Alpha.tak" --name Alpha --author KovWin --embedded --zone "$work/short.wav:69:0:127"
"$writer" --out "$instruments/2 Beta.tak" --name Beta --author KovWin --embedded --zone "$work/long.wav:69:0:127"

# Headless Ardour only reads the plug-in cache; its scanner writes it.
LD_LIBRARY_PATH=$ardour_libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$scanner" -q "$VST3_PATH/$(basename "$bundle")"

status=0
ardour7-lua "$here/reopen-session.lua" create "$work/session" Beta || status=1
if [ -f "$work/session/expected.txt" ]; then
    ardour7-lua "$here/reopen-session.lua" reopen "$work/session" || status=1
else
    status=1
fi
exit $status
