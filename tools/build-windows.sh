#!/usr/bin/env bash
# Cross-builds KovWin for 64-bit Windows with mingw-w64: the bundle
# KovWin.vst3 (Contents/x86_64-win/KovWin.vst3), the VST3 test host and the
# instrument writer, in <build> (default: build-windows).
#
# Debian ships no mingw builds of libpng, libjpeg or GoogleTest, so they are
# built once as static libraries from Debian's own source packages (found
# through deb-src entries derived from this machine's apt sources, kept in a
# private apt folder) into <build>/deps, and reused while that folder exists.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="${1:-build-windows}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
deps="$build/deps"
prefix="$deps/prefix"
jobs="${KOVWIN_JOBS:-$(nproc)}"
toolchain="$root/cmake/toolchain-mingw64.cmake"
source "$root/tools/apt-get-waiting.sh"

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null \
    || ! dpkg -s libz-mingw-w64-dev dpkg-dev googletest >/dev/null 2>&1; then
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends \
        g++-mingw-w64-x86-64 wine wine64 libz-mingw-w64-dev xvfb xauth dpkg-dev googletest >/dev/null
fi

# apt-get or apt-cache with deb-src twins of the machine's own sources, in a folder of ours.
private_apt() {
    local apt="$deps/apt"
    mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
    if [ ! -f "$apt/sources/deb-src.sources" ]; then
        : >"$apt/deb-src.list"
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt/deb-src.list"
        fi
        : >"$apt/sources/deb-src.sources"
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            sed 's/^Types:.*/Types: deb-src/' "$file" >>"$apt/sources/deb-src.sources"
            echo >>"$apt/sources/deb-src.sources"
        done
    fi
    local tool=$1
    shift
    "$tool" -o Dir::Etc::SourceList="$apt/deb-src.list" -o Dir::Etc::SourceParts="$apt/sources" \
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1 \
        -o APT::Sandbox::User=root "$@"
}

# Unpacks the newest version of a source package that the mirrors still
# serve (a security update's files can be gone from a snapshot mirror).
fetch_source() {
    local package=$1 version
    if private_apt apt-get source -qq "$package" >/dev/null 2>&1; then return 0; fi
    for version in $(private_apt apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
        if private_apt apt-get source -qq "$package=$version" >/dev/null 2>&1; then return 0; fi
    done
    echo "cannot fetch the source package $package" >&2
    return 1
}

cmake_for_windows() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DKOVWIN_WINDOWS_DEPS="$prefix" "$@"
}

build_dependencies() {
    local sources="$deps/sources"
    rm -rf "$sources" "$prefix"
    mkdir -p "$sources" "$prefix"
    private_apt apt-get update -qq
    (cd "$sources" && fetch_source libpng1.6 && fetch_source libjpeg-turbo)

    local jpeg_src png_src
    jpeg_src=$(find "$sources" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
    png_src=$(find "$sources" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)

    # No SIMD: it needs nasm, and the editor decodes a few small pictures.
    cmake_for_windows -S "$jpeg_src" -B "$sources/jpeg-build" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >/dev/null
    cmake --build "$sources/jpeg-build" --parallel "$jobs" >/dev/null
    cmake --install "$sources/jpeg-build" >/dev/null
    # JUCE includes jpeglib inside a namespace with JPEG_INTERNALS: it needs
    # the internal header, and a boolean typedef that no Windows header has
    # already provided outside that namespace.
    cp "$jpeg_src/jpegint.h" "$prefix/include/"
    sed -i 's/^#ifndef __RPCNDR_H__.*/#if 1/' "$prefix/include/jconfig.h"
    grep -q '^#if 1$' "$prefix/include/jconfig.h"

    cmake_for_windows -S "$png_src" -B "$sources/png-build" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >/dev/null
    cmake --build "$sources/png-build" --parallel "$jobs" >/dev/null
    cmake --install "$sources/png-build" >/dev/null

    cmake_for_windows -S /usr/src/googletest -B "$sources/gtest-build" -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$sources/gtest-build" --parallel "$jobs" >/dev/null
    cmake --install "$sources/gtest-build" >/dev/null
    rm -rf "$sources"
    touch "$prefix/.complete"
}

if [ ! -f "$prefix/.complete" ]; then
    build_dependencies
fi

cmake_for_windows -S "$root" -B "$build" -DKOVWIN_BENCH=OFF
cmake --build "$build" --parallel "$jobs" --target KovWin_VST3 kovwin_tests_host kovwin_tests_platform kovwin-write-instrument \
    kovwin_tests_import_soundfont
