#!/usr/bin/env bash
# Installs the Debian packages KovWin's build and tests need (clang and its
# runtime libraries, libFuzzer among them, for the fuzz targets; FluidSynth
# and Debian's small General MIDI SoundFont, which the SoundFont import's
# fidelity tests play).
set -euo pipefail
source "$(dirname "$0")/apt-get-waiting.sh"
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends \
    juce-modules-source juce-tools cmake ninja-build g++ clang libclang-rt-dev pkg-config ccache patch \
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth \
    libflac-dev libvorbis-dev libogg-dev libfreetype-dev libfontconfig1-dev \
    libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev \
    libpng-dev libjpeg-dev zlib1g-dev libgl-dev libcurl4-openssl-dev \
    libfluidsynth-dev timgm6mb-soundfont >/dev/null
