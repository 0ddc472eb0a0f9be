#!/usr/bin/env bash
# Installs the build dependencies, builds Release and installs KovWin.vst3 and
# its instrument folder into ~/.vst3, and kovwin-import into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-build-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"
dest="${HOME}/.vst3"
mkdir -p "$dest"
rm -rf "$dest/KovWin.vst3"
cp -R build/plugin/KovWin_artefacts/Release/VST3/KovWin.vst3 "$dest/"
mkdir -p "$dest/KovWin.instruments"
if [ -x build/tools/instrument-writer/kovwin-write-instrument ]; then
    build/tools/instrument-writer/kovwin-write-instrument --demo "$dest/KovWin.instruments/Demo Tones.tak" --default-layout
fi
# The command-line tools go where a user's own programs are found.
bin="${HOME}/.local/bin"
mkdir -p "$bin"
install -m 755 build/tools/import/kovwin-import "$bin/kovwin-import"
echo "Installed $dest/KovWin.vst3 and $dest/KovWin.instruments"
echo "Installed $bin/kovwin-import"
